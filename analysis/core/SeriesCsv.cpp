#include "SeriesCsv.h"

#include "CsvBlocks.h"
#include "DayCount.h"
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Tessmoor {

namespace {

// yyyy-mm-ddThh:nn:ss of a day count, to the second, as DayCount::toDateTime has it (the
// milliseconds rounded, then cut to the second).
class TUtcText {
public:
    void append(QByteArray &to, double dayCount) {
        if (!(dayCount >= 0) || !std::isfinite(dayCount) || dayCount > 1e7) {
            to.append(DayCount::isoText(dayCount).toLatin1());
            return;
        }
        const qint64 days = qint64(std::trunc(dayCount));
        const double fraction = std::fabs(dayCount - double(days));
        // Rounding may reach the next midnight: the seconds run on into that day.
        const qint64 msec = std::llround(fraction * DayCount::SecondsPerDay * 1000.0);
        FSeconds.append(to, days * DayCount::WholeSecondsPerDay + msec / 1000);
    }

private:
    TSecondsText FSeconds;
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
    TCsvBlocks csv(out);
    QByteArray &block = csv.text();
    block += "series,utc,daycount,value\n";
    TUtcText utc;
    for (int s = 0; s < SeriesCount; ++s) {
        const QByteArray title = seriesTitle(TSeriesIndex(s)).toUtf8();
        // The values repeat from minute to minute: each is printed again only when it changes.
        double lastY = 0;
        QByteArray yText;
        for (const TSeriesPoint &p : result.series[s]) {
            block += title;
            block += ',';
            utc.append(block, p.x);
            block += ',';
            char dayCount[512];
            block.append(dayCount, writeDayCount(dayCount, dayCount + sizeof dayCount, p.x) - dayCount);
            block += ',';
            if (yText.isEmpty() || std::memcmp(&lastY, &p.y, sizeof lastY) != 0) {
                yText = QByteArray::number(p.y, 'g', 6);
                lastY = p.y;
            }
            block += yText;
            block += '\n';
            csv.rowDone();
        }
    }
    csv.flush();
}

QByteArray seriesCsv(const TAnalysisResult &result) {
    return csvText([&](QIODevice &out) { writeSeriesCsv(result, out); });
}

} // namespace Tessmoor
