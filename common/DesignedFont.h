#pragma once
// The windows' designed fonts where they are installed, else a common family of the same
// kind, else the system's own. A family that is missing altogether is left to the font
// engine's fallback, and on Windows without it (wine without its fonts) that draws no text
// in line edits and spin boxes at all.
#include <QFont>
#include <QString>

namespace DesignedFont {

// `family` (e.g. "Tahoma") or a sans-serif stand-in.
QFont sans(const QString &family);
// `family` (e.g. "Courier New") or a fixed-pitch stand-in.
QFont fixedPitch(const QString &family);

} // namespace DesignedFont
