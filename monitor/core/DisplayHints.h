#pragma once
// What the window's pictures mean, as tooltips: the fix-state icon's colours and the
// satellite bars' scale. Plain texts, made in one place.
#include <QString>

namespace Cardwyn {

// The icon named `resourceName` (REDLED ... GREYLED, with or without the not-writing mark):
// every colour explained, then what this one says.
QString iconToolTip(const QString &resourceName);
// One bar: its PRN ("--" for no satellite) and level, then the scale.
QString barToolTip(const QString &prn, int level);

} // namespace Cardwyn
