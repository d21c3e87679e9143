#pragma once
// The fix-state icons REDLED, YELLOWLED, LIGHTGREENLED and GREENLED, drawn rather than
// loaded: 15 x 15 round LEDs, a disc of the state's colour with a dark rim and a small
// white highlight, on a transparent background. GREYLED shows that no data comes in; a
// name ending in NotWritingIconSuffix is its fix state's LED crossed out in red.
#include <QColor>
#include <QIcon>
#include <QString>

namespace Cardwyn {

inline constexpr int LedIconSize = 15;

// The disc colour of a named icon; invalid for an unknown name.
QColor ledIconColour(const QString &resourceName);
// The icon of that name (an unknown name gives GREENLED, as any state above 2 does).
QIcon ledIcon(const QString &resourceName);

} // namespace Cardwyn
