/*
 * Builds the one-line texts that describe a point, a column or a gap of a chart. Times are seconds
 * since the epoch and are shown in UTC. Each function also takes the range on show, lower to
 * upper, which does not limit the values but decides whether times carry a date.
 */
#include "ChartReadout.h"

#include "TimeAxis.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace Tessmoor::ChartReadout {
namespace {
// Rounded to the nearest millisecond, not cut: 43199.9999 becomes 12:00, where cutting would show
// 11:59.
QDateTime utc(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), QTimeZone::utc());
}

// The time of day, led by its date when the range shown covers more than one calendar day.
QString timeText(double seconds, double lower, double upper, const QLocale &locale) {
    // For the test below, a range of 0 to 86400 ends at 86399.999 and so counts as one day. The
    // max keeps an empty range at midnight from reaching back into the day before.
    const QDateTime at = utc(seconds);
    QString result = at.toString(QStringLiteral("hh:mm"));
    // The end of a range at midnight belongs to the day before it.
    if (utc(lower).date() != utc(std::max(lower, upper - 0.001)).date())
        result.prepend(locale.toString(at.date(), TimeAxis::dateLabelFormat(locale, false)) +
                       QLatin1Char(' '));
    return result;
}
} // namespace

QString gapText(double from, double to, double lower, double upper, const QLocale &locale) {
    // Only full minutes count: 119 seconds give "1 min" and 3900 seconds give "1:05 h", the
    // minutes padded to two digits.
    const qint64 minutes = qint64(std::floor((to - from) / 60.0));
    const QString length =
        minutes < 60 ? QStringLiteral("%1 min").arg(minutes)
                     : QStringLiteral("%1:%2 h").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("gap %1 to %2 (%3)")
        .arg(timeText(from, lower, upper, locale), timeText(to, lower, upper, locale), length);
}

QString text(double seconds, double lower, double upper, const QList<TValue> &values, const QLocale &locale) {
    QString result = timeText(seconds, lower, upper, locale);
    for (const TValue &v : values) {
        // A label, where there is one, stands in for the number; a label of blanks counts as none.
        const QString shown =
            v.label.trimmed().isEmpty() ? QString::number(v.value, 'f', 1) : v.label.trimmed();
        result += QStringLiteral("  %1 %2").arg(v.name, shown);
    }
    return result;
}

QString columnText(double from, double to, double lower, double upper, const QList<TColumnValue> &values,
                   const QLocale &locale) {
    // The end is taken a millisecond early, so a column from 23:00 to midnight stays within its
    // day and its end shows as a bare 00:00. Otherwise the end gets its own date whenever the
    // start has one.
    const bool sameDay = utc(from).date() == utc(std::max(from, to - 0.001)).date();
    QString result =
        timeText(from, lower, upper, locale) + QChar(0x2013) +
        (sameDay ? utc(to).toString(QStringLiteral("hh:mm")) : timeText(to, lower, upper, locale)) +
        QLatin1Char(':');
    for (const TColumnValue &v : values) {
        // Both labels are needed to show labels at all, and equal ones appear once. If either is
        // blank, the numbers are shown, with the mean.
        if (!v.lowestLabel.trimmed().isEmpty() && !v.highestLabel.trimmed().isEmpty()) {
            const QString low = v.lowestLabel.trimmed(), high = v.highestLabel.trimmed();
            result += QStringLiteral("  %1 %2").arg(v.name, low == high ? low : low + QChar(0x2013) + high);
        } else {
            result += QStringLiteral("  %1 mean %2, min %3, max %4")
                          .arg(v.name, QString::number(v.mean, 'f', 1), QString::number(v.lowest, 'f', 1),
                               QString::number(v.highest, 'f', 1));
        }
    }
    return result;
}

} // namespace Tessmoor::ChartReadout
