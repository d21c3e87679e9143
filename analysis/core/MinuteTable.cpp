#include "MinuteTable.h"

#include "DayCount.h"
#include "EventList.h"
#include "NumberFormat.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace Tessmoor {
namespace {
// A point at second 01 of minute M + 1 closes minute M.
constexpr qint64 PointAfterMinuteStart = 61;

QString fixWord(double y) {
    if (y > 1.2)
        return QStringLiteral("3D");
    if (y > 0.4)
        return QStringLiteral("2D");
    return QStringLiteral("none");
}

QString modeWord(double y, bool controlMode) {
    if (y > 15)
        return controlMode ? QStringLiteral("control") : QStringLiteral("fine");
    if (y > 5)
        return QStringLiteral("coarse");
    return QStringLiteral("inactive");
}
} // namespace

QByteArray minutesCsv(const TAnalysisResult &result) {
    using TRow = std::array<std::optional<double>, SeriesCount>;
    std::map<qint64, TRow> rows; // by the minute's start in seconds
    // Only the minutes of the days the charts show: a point closed by a time line cut in its
    // year lies centuries away, where no chart shows it.
    const TDaySpan days = shownDays(result);
    const qint64 firstMinute = std::llround(days.first * DayCount::SecondsPerDay);
    const qint64 endMinute = std::llround((days.last + 1) * DayCount::SecondsPerDay);
    for (int s = 0; s < SeriesCount; ++s)
        for (const TSeriesPoint &p : result.series[s]) {
            if (p.baseline)
                continue;
            const qint64 at = std::llround(p.x * DayCount::SecondsPerDay) - PointAfterMinuteStart;
            const qint64 minute = (at >= 0 ? at / 60 : (at - 59) / 60) * 60;
            if (days.first != 0 && (minute < firstMinute || minute >= endMinute))
                continue;
            rows[minute][s] = p.y; // a later point of the same minute (times gone back) wins
        }
    QString csv = QStringLiteral("time,strength,good_satellites,fix,pdop,signal_percent,mode\n");
    auto number = [](const std::optional<double> &v, int decimals) {
        return v ? NumberFormat::fixed(*v, decimals) : QString();
    };
    for (const auto &[minute, row] : rows) {
        csv += eventTimeText(minute);
        csv += u',' + number(row[SeriesStrength], 2);
        csv += u',' + number(row[SeriesNumGood], 2);
        csv += u',' + (row[SeriesFix] ? fixWord(*row[SeriesFix]) : QString());
        csv += u',' + number(row[SeriesPdop], 0);
        csv += u',' + number(row[SeriesSignal], 2);
        csv += u',' + (row[SeriesMode] ? modeWord(*row[SeriesMode], result.controlMode) : QString());
        csv += u'\n';
    }
    return csv.toUtf8();
}

} // namespace Tessmoor
