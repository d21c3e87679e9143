/*
 * Builds the readout text for one moment on a chart: the UTC time, with the date in front when the
 * range covers more than one UTC day, then each value's name with its trimmed label, or its number
 * to one decimal where the label is blank.
 */
#include "ChartReadout.h"

#include "TimeAxis.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace Tessmoor::ChartReadout {
namespace {
QDateTime utc(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), QTimeZone::utc());
}
} // namespace

// For a range of 0 to 86400 the end is tested as 86399.999, still the first date, so only the time
// appears.
QString text(double seconds, double lower, double upper, const QList<TValue> &values, const QLocale &locale) {
    const QDateTime at = utc(seconds);
    QString result = at.toString(QStringLiteral("hh:mm"));
    // The end of a range at midnight belongs to the day before it.
    if (utc(lower).date() != utc(std::max(lower, upper - 0.001)).date())
        result.prepend(locale.toString(at.date(), TimeAxis::dateLabelFormat(locale, false)) +
                       QLatin1Char(' '));
    for (const TValue &v : values) {
        const QString shown =
            v.label.trimmed().isEmpty() ? QString::number(v.value, 'f', 1) : v.label.trimmed();
        result += QStringLiteral("  %1 %2").arg(v.name, shown);
    }
    return result;
}

} // namespace Tessmoor::ChartReadout
