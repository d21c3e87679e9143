/*
 * Reads a time of day in its strict two-digit form and writes it the same way.
 */
#include "CorvaineOptions.h"

#include <QRegularExpression>

namespace Corvaine {

std::optional<QTime> parseTimeOfDay(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9][0-9]):([0-9][0-9]):([0-9][0-9])$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern lets 24:00:00 and 12:60:00 through; QTime finds them invalid.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString timeOfDayText(QTime time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace Corvaine
