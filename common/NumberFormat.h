#pragma once
// Fixed-decimal numbers as the printf-style patterns print them, but rounded half away
// from zero (12.5 with no decimals prints as 13), as every figure of the system is.
#include <QChar>
#include <QString>

namespace NumberFormat {

// value with `decimals` decimals, rounded half away from zero on its exact binary value;
// `decimalPoint` replaces the point (the user's locale separator where a text asks for it).
QString fixed(double value, int decimals, QChar decimalPoint = QLatin1Char('.'));

} // namespace NumberFormat
