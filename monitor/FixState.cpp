/*
 * Reads a fix state from keywords in a line and names the icon for a state, keeping nothing
 * between calls.
 */
#include "FixState.h"

namespace Cardwyn {

TFixState decodeFixState(QStringView line, TFixState current) {
    struct Keyword {
        QStringView text;
        TFixState state;
    };
    // The order ranks the keywords: a line with both "Fine" and "3D , Inactive" gets 3, then 1.
    static constexpr Keyword Keywords[] = {
        {u"No Fix", 0}, {u"2D", 1}, {u"Coarse", 2}, {u"Fine", 3}, {u"3D , Inactive", 1}, {u"Control", 3},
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
