#pragma once
// The status page served at "/": one self-contained HTML file (no outside scripts, fonts or
// styles, so it works without internet) that reads /status.json every second.
#include <QByteArray>

namespace Cardwyn {

QByteArray statusPageHtml();

} // namespace Cardwyn
