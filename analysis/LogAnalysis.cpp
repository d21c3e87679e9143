#include "LogAnalysis.h"

#include "DayCount.h"
#include "LogFiles.h"
#include "NumberFormat.h"
#include "ReceiverLines.h"
#include "TextFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Tessmoor {

QString seriesTitle(TSeriesIndex index) {
    static const std::array<QString, SeriesCount> titles = {
        QStringLiteral("Strength"), QStringLiteral("Num good"), QStringLiteral("2D/3D fix"),
        QStringLiteral("PDOP"),     QStringLiteral("Signal"),   QStringLiteral("Mode")};
    return index >= 0 && index < SeriesCount ? titles[index] : QString();
}

double seriesBaseline(TSeriesIndex index) { return index == SeriesPdop ? 10.0 : 0.0; }

namespace {

using ReceiverLines::LineKind;

// A whole number as a field or list entry may hold it: leading spaces, an optional sign,
// decimal digits and nothing else, within 32 bits.
inline std::optional<int> readInt(QStringView s) {
    const QChar *p = s.data();
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && p[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (p[i] == u'+' || p[i] == u'-')) {
        negative = p[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const unsigned digit = unsigned(p[i].unicode()) - u'0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

// The year of a time line: the integer written as "20" followed by its two columns.
inline std::optional<int> readYear(QStringView yy) {
    int year = 20;
    for (QChar c : yy) {
        const unsigned digit = unsigned(c.unicode()) - u'0';
        if (digit > 9)
            return std::nullopt;
        year = year * 10 + int(digit);
    }
    return year;
}

// A two-character field compared as text, exactly.
inline bool isText(QStringView field, char16_t first, char16_t second) {
    return field.size() == 2 && field[0] == first && field[1] == second;
}

// Whether the text occurs anywhere in the line, case included; inline for short lines.
inline bool contains(QStringView line, QStringView text) {
    return std::search(line.begin(), line.end(), text.begin(), text.end()) != line.end();
}

enum class TFix { NoneYet, NoFix, Fix2D, Fix3D };
enum class TMode { NoneYet, Inactive, Coarse, FineOrControl };

// What one minute gathers; started again after every point.
struct TMinute {
    int pdopLines = 0;
    int lowestPdop = 11;
    int levelLines = 0;
    int nonEmptyLevelLines = 0;
    float sumOfLineMeans = 0; // single precision, as the figures have always been summed
    int goodLevels = 0;
    float sumOfSignalFractions = 0;
    int fixModeLines = 0;
    int trackedSatellites = 0;
};

// One walk over all lines of a load, in order.
class TLogAnalyser {
public:
    void addLine(QStringView line);
    TAnalysisResult finish(const QLocale &locale);

private:
    void timeLine(QStringView line);
    void pdopLine(QStringView line);
    void satPrnLine(QStringView line);
    void satLevelLine(QStringView line);
    void fixModeLine(QStringView line);
    void plotMinute();
    void addPoint(TSeriesIndex index, double x, double y);
    QString summary() const;

    TAnalysisResult FResult;
    TMinute FMinute;
    TFix FLastFix = TFix::NoneYet;
    TMode FLastMode = TMode::NoneYet;
    // Period values; 64-bit so that no input, however long, can overflow them.
    qint64 FPdopCount = 0;
    qint64 FPdopSum = 0;
    qint64 FSixEntryLines = 0;
    qint64 FEightEntryLines = 0;
    std::array<qint64, 3> FFixTallies{};  // no fix, 2D, 3D
    std::array<qint64, 3> FModeTallies{}; // inactive, coarse, fine-or-control
    double FCurrentTime = 0;
    double FFirstTime = 0;
    double FPreviousPointTime = 0;
    double FFirstDay = 0;
    double FLastDay = 0;
    int FMinuteState = 0; // 0: no minute start yet, 1: gathering, 2: a point is due
    struct {
        int day = 0, month = 0, year = 0; // 0: none yet (no valid date has day 0)
        double dayCount = 0;
    } FDateCache;
};

void TLogAnalyser::addLine(QStringView line) {
    ++FResult.lineCount;
    switch (ReceiverLines::analysisLineKind(line)) {
    case LineKind::Time:
        timeLine(line);
        break;
    case LineKind::PdopSats:
        FResult.controlMode = true;
        pdopLine(line);
        break;
    case LineKind::Pdop:
        pdopLine(line);
        break;
    case LineKind::SatPrn:
        satPrnLine(line);
        break;
    case LineKind::SatLevel:
        satLevelLine(line);
        break;
    case LineKind::FixMode:
        fixModeLine(line);
        break;
    default:
        break;
    }
}

void TLogAnalyser::timeLine(QStringView line) {
    const ReceiverLines::TimeFields f = ReceiverLines::timeFields(line);
    const std::optional<int> hour = readInt(f.hour);
    const std::optional<int> minute = readInt(f.minute);
    const std::optional<int> second = readInt(f.second);
    if (!hour || !minute || !second || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59
        || *second < 0 || *second > 59)
        return;
    FCurrentTime = DayCount::fromTime(*hour, *minute, *second);

    // A malformed date leaves the time of day with day count 0 until the next time line.
    const std::optional<int> day = readInt(f.day);
    const std::optional<int> month = readInt(f.month);
    const std::optional<int> year = readYear(f.year);
    if (!day || !month || !year)
        return;
    // The date changes once a day; its day count is worked out again only then.
    if (*day != FDateCache.day || *month != FDateCache.month || *year != FDateCache.year) {
        if (!QDate::isValid(*year, *month, *day))
            return;
        FDateCache = {*day, *month, *year, DayCount::fromDate(QDate(*year, *month, *day))};
    }
    FCurrentTime += FDateCache.dayCount;

    if (FFirstTime == 0)
        FFirstTime = FCurrentTime;
    if (FFirstDay == 0)
        FFirstDay = std::trunc(FCurrentTime);
    // The hour 00 after midnight still belongs to the day the log began on.
    if (!isText(f.hour, u'0', u'0') && !isText(f.minute, u'0', u'0'))
        FLastDay = std::trunc(FCurrentTime);
    if (isText(f.second, u'0', u'0')) {
        FMinuteState = FMinuteState == 0 ? 1 : 2;
    } else if (isText(f.second, u'0', u'1') && FMinuteState == 2) {
        plotMinute();
        FMinuteState = 1;
        FMinute = TMinute();
    }
}

void TLogAnalyser::pdopLine(QStringView line) {
    ++FMinute.pdopLines;
    const int value = readInt(line.mid(12, 2)).value_or(11);
    if (value < 11 && value < FMinute.lowestPdop)
        FMinute.lowestPdop = value;
    if (value >= 1 && value <= 9) {
        ++FPdopCount;
        FPdopSum += value;
    }
}

void TLogAnalyser::satPrnLine(QStringView line) {
    FMinute.trackedSatellites = 0;
    int entries = 0;
    int inUse = 0;
    ReceiverLines::forEachCommaItem(line.mid(12, 99), [&](QStringView item) {
        ++entries;
        if (readInt(item).value_or(0) > 0)
            ++inUse;
    });
    if (entries == 6)
        ++FSixEntryLines;
    else if (entries == 8)
        ++FEightEntryLines;
    FMinute.trackedSatellites = inUse;
}

void TLogAnalyser::satLevelLine(QStringView line) {
    ++FMinute.levelLines;
    qint64 lineSum = 0;
    int entries = 0;
    int withSignal = 0;
    ReceiverLines::forEachCommaItem(line.mid(12, 99), [&](QStringView item) {
        const int level = readInt(item).value_or(0);
        ++entries;
        lineSum += level;
        if (level > 0)
            ++withSignal;
        if (level >= 4)
            ++FMinute.goodLevels;
    });
    if (FMinute.trackedSatellites > 0)
        FMinute.sumOfSignalFractions = static_cast<float>(
            double(FMinute.sumOfSignalFractions) + double(withSignal) / FMinute.trackedSatellites);
    if (entries > 0) {
        ++FMinute.nonEmptyLevelLines;
        FMinute.sumOfLineMeans =
            static_cast<float>(double(FMinute.sumOfLineMeans) + double(lineSum) / entries);
    }
}

void TLogAnalyser::fixModeLine(QStringView line) {
    ++FMinute.fixModeLines;
    if (contains(line, u"3D"))
        FLastFix = TFix::Fix3D;
    else if (contains(line, u"2D"))
        FLastFix = TFix::Fix2D;
    else
        FLastFix = TFix::NoFix;
    ++FFixTallies[static_cast<int>(FLastFix) - 1];

    if (contains(line, u"Fine") || contains(line, u"Control"))
        FLastMode = TMode::FineOrControl;
    else if (contains(line, u"Coarse"))
        FLastMode = TMode::Coarse;
    else
        FLastMode = TMode::Inactive;
    ++FModeTallies[static_cast<int>(FLastMode) - 1];
}

void TLogAnalyser::addPoint(TSeriesIndex index, double x, double y) {
    // Kept in ascending x like the chart; a point at an x already present goes after it.
    QList<TSeriesPoint> &points = FResult.series[index];
    if (points.isEmpty() || x >= points.constLast().x) {
        points.append({x, y});
        return;
    }
    const auto at = std::upper_bound(points.begin(), points.end(), x,
                                     [](double value, const TSeriesPoint &p) { return value < p.x; });
    points.insert(at, {x, y});
}

void TLogAnalyser::plotMinute() {
    const double t = FCurrentTime;
    const double p = FPreviousPointTime;
    // More than 8 minutes apart: drop to the baseline and rise again. Time lines carry
    // whole seconds, so the test is in seconds, where exactly 8 minutes cannot come out
    // a hair above 1/180 of a day by rounding.
    if ((t - p) * DayCount::SecondsPerDay > 480.5) {
        if (p > 30000) // there is a previous point
            for (int s = 0; s < SeriesCount; ++s)
                addPoint(TSeriesIndex(s), p, seriesBaseline(TSeriesIndex(s)));
        for (int s = 0; s < SeriesCount; ++s)
            addPoint(TSeriesIndex(s), t, seriesBaseline(TSeriesIndex(s)));
    }
    if (FMinute.pdopLines > 0) {
        const int v = FMinute.lowestPdop == 0 ? 10 : FMinute.lowestPdop;
        if (v <= 10)
            addPoint(SeriesPdop, t, v);
    }
    if (FMinute.nonEmptyLevelLines > 0)
        addPoint(SeriesStrength, t,
                 static_cast<float>(double(FMinute.sumOfLineMeans) / FMinute.nonEmptyLevelLines));
    if (FMinute.levelLines > 0)
        addPoint(SeriesNumGood, t, double(FMinute.goodLevels) / FMinute.levelLines);
    switch (FLastFix) {
    case TFix::NoFix: addPoint(SeriesFix, t, 0); break;
    case TFix::Fix2D: addPoint(SeriesFix, t, 0.8); break;
    case TFix::Fix3D: addPoint(SeriesFix, t, 1.6); break;
    case TFix::NoneYet: break;
    }
    if (FMinute.fixModeLines > 0 && FMinute.levelLines > 0)
        addPoint(SeriesSignal, t, 100.0 * double(FMinute.sumOfSignalFractions) / FMinute.levelLines);
    switch (FLastMode) {
    case TMode::Inactive: addPoint(SeriesMode, t, 0); break;
    case TMode::Coarse: addPoint(SeriesMode, t, 10); break;
    case TMode::FineOrControl: addPoint(SeriesMode, t, 20); break;
    case TMode::NoneYet: break;
    }
    if (t > 0)
        FPreviousPointTime = t;
}

QString TLogAnalyser::summary() const {
    auto percent = [](qint64 count, float h) { return NumberFormat::fixed(double(count) / double(h), 0); };
    QString s;
    const std::array<qint64, 3> &x = FFixTallies;
    const float hFix = static_cast<float>(double(x[0] + x[1] + x[2]) / 100.0);
    if (hFix > 0)
        s += QStringLiteral("Fixes: none/2D/3D:  %1%, %2%, %3%  (%4, %5, %6)")
                 .arg(percent(x[0], hFix), percent(x[1], hFix), percent(x[2], hFix))
                 .arg(x[0])
                 .arg(x[1])
                 .arg(x[2]);
    else
        s += QStringLiteral("Fix summary not available");
    s += u'\r';
    const std::array<qint64, 3> &m = FModeTallies;
    const float hMode = static_cast<float>(double(m[0] + m[1] + m[2]) / 100.0);
    if (hMode > 0 && FResult.controlMode)
        s += QStringLiteral("Control: inactive/control:  %1%, %2%  (%3, %4)")
                 .arg(percent(m[0], hMode), percent(m[2], hMode))
                 .arg(m[0])
                 .arg(m[2]);
    else if (hMode > 0)
        s += QStringLiteral("Control: inactive/coarse/fine:  %1%, %2%, %3%  (%4, %5, %6)")
                 .arg(percent(m[0], hMode), percent(m[1], hMode), percent(m[2], hMode))
                 .arg(m[0])
                 .arg(m[1])
                 .arg(m[2]);
    else
        s += QStringLiteral("Mode summary not available");
    if (FPdopCount > 0) {
        s += QStringLiteral("\rAverage PDOP: ")
             + NumberFormat::fixed(double(FPdopSum) / double(FPdopCount), 2);
        const qint64 lists = FSixEntryLines + FEightEntryLines;
        // No list of 6 or 8 entries means no share to give, rather than a division by 0.
        if (lists > 0)
            s += QStringLiteral(",  GPS-seeking %1% (lower is better)")
                     .arg(NumberFormat::fixed(100.0 * double(FEightEntryLines) / double(lists), 0));
        else
            s += QStringLiteral(",  GPS-seeking not available");
    }
    return s;
}

TAnalysisResult TLogAnalyser::finish(const QLocale &locale) {
    FResult.notes = DayCount::format(QStringLiteral("yyyy-mmm-dd \"from\" hh:nn"), FFirstTime, locale)
                    + DayCount::format(QStringLiteral(" \"to\" hh:nn"),
                                       FCurrentTime - 5.0 / DayCount::SecondsPerDay, locale)
                    + QStringLiteral(", %1 lines").arg(FResult.lineCount);
    FResult.summary = summary();
    FResult.firstDay = FFirstDay;
    FResult.lastDay = FLastDay;
    return std::move(FResult);
}

} // namespace

TAnalysisResult analyseLogs(const QStringList &names, const QString &dataFolder, const QLocale &locale) {
    // Each file is walked while it is read, so a month of logs never sits in memory; a
    // file that cannot be read throws before any result exists.
    TLogAnalyser analyser;
    for (const QString &name : LogFiles::readingOrder(names))
        LogFiles::forEachLine(LogFiles::resolve(name, dataFolder), [&](QStringView line) { analyser.addLine(line); });
    return analyser.finish(locale);
}

} // namespace Tessmoor
