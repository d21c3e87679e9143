/*
 * Finds keywords in a fix-and-mode line to get a state number, and names the icon for that number.
 */
#include "FixState.h"

#include "ReceiverLines.h"

namespace Cardwyn {

TFixState decodeFixState(QStringView line, TFixState current) {
    struct Keyword {
        QStringView text;
        TFixState state;
    };
    // The icon's own order, on the words of the fix-and-mode line.
    using namespace ReceiverLines;
    // The order matters because later entries override earlier ones: a line with both WordFine and
    // "3D , Inactive" goes to 3, then ends at 1.
    static constexpr Keyword Keywords[] = {
        {u"No Fix", 0}, {WordFix2D, 1},        {WordCoarse, 2},
        {WordFine, 3},  {u"3D , Inactive", 1}, {WordControl, 3},
    };
    for (const Keyword &k : Keywords)
        if (line.contains(k.text))
            current = k.state;
    return current;
}

QString fixStateIconName(TFixState state) {
    switch (state) {
    case 0:
        return QStringLiteral("REDLED");
    case 1:
        return QStringLiteral("YELLOWLED");
    case 2:
        return QStringLiteral("LIGHTGREENLED");
    default:
        return QStringLiteral("GREENLED");
    }
}

} // namespace Cardwyn
