#pragma once
// The fix state shown as the application's icon: decoded from a "Fix, Mode :" line.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace Cardwyn {

// 0 no fix, 1 2D fix or 3D fix with lock inactive, 2 coarse lock, 3 fine or control lock.
using TFixState = std::uint8_t;

// Six keyword tests in order, each looking anywhere in the line; the last match wins and
// no match keeps `current`.
TFixState decodeFixState(QStringView line, TFixState current);

// The icon resource of a state: REDLED, YELLOWLED, LIGHTGREENLED, GREENLED (any other value).
QString fixStateIconName(TFixState state);

// Appended to a fix state's icon name while lines arrive but are not written to the day log.
inline constexpr char NotWritingIconSuffix[] = "-NOTWRITING";

} // namespace Cardwyn
