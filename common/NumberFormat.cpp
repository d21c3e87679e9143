#include "NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace NumberFormat {

QString fixed(double value, int decimals, QChar decimalPoint) {
    if (!std::isfinite(value))
        return QString::number(value);
    // Print the exact binary value with enough digits that the digit after the last kept
    // one, and any digit behind it, is exact; then round the decimal text half away from zero.
    char buf[512];
    const int extra = 30;
    std::snprintf(buf, sizeof buf, "%.*f", decimals + extra, std::fabs(value));
    std::string digits(buf);
    const std::size_t point = digits.find('.');
    std::string intPart = digits.substr(0, point);
    std::string frac = digits.substr(point + 1);
    const bool roundUp = frac[decimals] >= '5';
    std::string kept = intPart + frac.substr(0, decimals);
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    const std::size_t intLen = kept.size() - decimals;
    QString out = QString::fromLatin1(kept.substr(0, intLen));
    if (decimals > 0)
        out += decimalPoint + QString::fromLatin1(kept.substr(intLen));
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace NumberFormat
