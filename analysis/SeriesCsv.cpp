#include "SeriesCsv.h"

#include "DayCount.h"
#include "NumberFormat.h"

#include <QBuffer>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Tessmoor {

namespace {

// The bytes gathered before they are handed to the device.
constexpr qsizetype BlockBytes = 64 * 1024;

// yyyy-mm-ddThh:nn:ss of a day count, to the second, as DayCount::toDateTime has it (the
// milliseconds rounded, then cut to the second).
class TUtcText {
public:
    // Writes the text at `to` and returns its end.
    char *write(char *to, double dayCount) {
        if (!(dayCount >= 0) || !std::isfinite(dayCount))
            return slow(to, dayCount);
        qint64 days = qint64(std::trunc(dayCount));
        const double fraction = std::fabs(dayCount - double(days));
        qint64 msec = std::llround(fraction * DayCount::SecondsPerDay * 1000.0);
        if (msec >= 86400000) { // rounding reached the next midnight
            msec -= 86400000;
            ++days;
        }
        if (days != FDay || FDateSize == 0) {
            const QDate d = DayCount::epoch().addDays(days);
            FDateSize = std::snprintf(FDate, sizeof FDate, "%04d-%02d-%02dT", d.year(), d.month(), d.day());
            FDay = days;
        }
        std::memcpy(to, FDate, size_t(FDateSize));
        to += FDateSize;
        const int s = int(msec / 1000);
        const int parts[3] = {s / 3600, s / 60 % 60, s % 60};
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                *to++ = ':';
            *to++ = char('0' + parts[i] / 10);
            *to++ = char('0' + parts[i] % 10);
        }
        return to;
    }

private:
    static char *slow(char *to, double dayCount) {
        const QDateTime t = DayCount::toDateTime(dayCount);
        const QDate d = t.date();
        const QTime tm = t.time();
        return to + std::snprintf(to, 48, "%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(),
                                  tm.hour(), tm.minute(), tm.second());
    }

    qint64 FDay = 0;
    char FDate[32];
    int FDateSize = 0;
};

// Nine decimals, halves away from zero, as NumberFormat::fixed. A shortest correctly
// rounded text differs from it only on an exact half, which needs the value to be a
// multiple of 1/1024 (no more than ten binary places); those, and values that are not
// positive, take NumberFormat's way.
char *writeDayCount(char *to, char *end, double value) {
    if (value > 0 && std::isfinite(value) && std::floor(value * 1024) != value * 1024) {
        const std::to_chars_result r = std::to_chars(to, end, value, std::chars_format::fixed, 9);
        if (r.ec == std::errc())
            return r.ptr;
    }
    const QByteArray text = NumberFormat::fixed(value, 9).toLatin1();
    std::memcpy(to, text.constData(), size_t(text.size()));
    return to + text.size();
}

} // namespace

void writeSeriesCsv(const TAnalysisResult &result, QIODevice &out) {
    QByteArray block;
    block.reserve(BlockBytes + 1024);
    block += "series,utc,daycount,value\n";
    TUtcText utc;
    char row[1024];
    for (int s = 0; s < SeriesCount; ++s) {
        const QByteArray title = seriesTitle(TSeriesIndex(s)).toUtf8();
        // The values repeat from minute to minute: each is printed again only when it changes.
        double lastY = 0;
        QByteArray yText;
        for (const TSeriesPoint &p : result.series[s]) {
            char *at = utc.write(row, p.x);
            *at++ = ',';
            at = writeDayCount(at, row + sizeof row, p.x);
            if (yText.isEmpty() || std::memcmp(&lastY, &p.y, sizeof lastY) != 0) {
                yText = QByteArray::number(p.y, 'g', 6);
                lastY = p.y;
            }
            block += title;
            block += ',';
            block.append(row, at - row);
            block += ',';
            block += yText;
            block += '\n';
            if (block.size() >= BlockBytes) {
                out.write(block);
                block.resize(0);
            }
        }
    }
    out.write(block);
}

QByteArray seriesCsv(const TAnalysisResult &result) {
    QByteArray csv;
    QBuffer buffer(&csv);
    buffer.open(QIODevice::WriteOnly);
    writeSeriesCsv(result, buffer);
    return csv;
}

} // namespace Tessmoor
