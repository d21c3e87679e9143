#include "LogAnalysis.h"

#include "ChunkPipeline.h"
#include "CountedTimeLines.h"
#include "DayCount.h"
#include "LineRecords.h"
#include "LogFiles.h"
#include "MinuteRule.h"
#include "NumberFormat.h"
#include "StableOrder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace Tessmoor {

QString seriesTitle(TSeriesIndex index) {
    static const std::array<QString, SeriesCount> titles = {
        QStringLiteral("Strength"), QStringLiteral("Num good"), QStringLiteral("2D/3D fix"),
        QStringLiteral("PDOP"),     QStringLiteral("Signal"),   QStringLiteral("Mode")};
    return index >= 0 && index < SeriesCount ? titles[index] : QString();
}

double seriesBaseline(TSeriesIndex index) {
    return index == SeriesPdop ? 10.0 : 0.0;
}

std::optional<double> TPeriodFigures::pdopAverage() const {
    return pdopCount > 0 ? std::optional<double>(double(pdopSum) / double(pdopCount)) : std::nullopt;
}

std::optional<double> TPeriodFigures::seekingPercent() const {
    const qint64 lists = sixEntryLines + eightEntryLines;
    return lists > 0 ? std::optional<double>(100.0 * double(eightEntryLines) / double(lists)) : std::nullopt;
}

TDaySpan shownDays(const TAnalysisResult &result) {
    if (const TTimeLineFacts &t = result.timeLines; t.validTimeLines > 0)
        return {double(t.firstDay), double(t.lastDay)};
    return {result.firstDay, result.lastDay};
}

namespace {

enum class TFix { NoneYet, NoFix, Fix2D, Fix3D };
enum class TMode { NoneYet, Inactive, Coarse, FineOrControl };

// What one minute gathers; started again after every point.
struct TMinute {
    int pdopLines = 0;
    int lowestPdop = 11;   // lowest value from 1 to 10; 11: none
    bool belowOne = false; // a value below 1 (0 or negative) was read
    int levelLines = 0;
    int nonEmptyLevelLines = 0;
    float sumOfLineMeans = 0; // single precision, as the figures have always been summed
    int goodLevels = 0;
    float sumOfSignalFractions = 0;
    int fixModeLines = 0;
    int trackedSatellites = 0;
};

// One walk over the records of all lines of a load, in reading order.
class TLogAnalyser {
public:
    void add(const TLineRecord &r);
    // Folds a piece of the file at `path`: its counts and its records.
    void fold(const QString &path, const TParsedPiece &piece);
    TAnalysisResult finish(const QLocale &locale);

private:
    void timeLine(const TLineRecord &r);
    void pdopLine(const TLineRecord &r);
    void satLevelLine(const TLineRecord &r);
    void fixModeLine(const TLineRecord &r);
    void plotMinute();
    void addPoint(TSeriesIndex index, double x, double y, bool baseline = false);
    QString summary() const;

    TAnalysisResult FResult;
    TMinute FMinute;
    TFix FLastFix = TFix::NoneYet;
    TMode FLastMode = TMode::NoneYet;
    // Period values; 64-bit so that no input, however long, can overflow them.
    TPeriodFigures &FFigures = FResult.figures;
    double FCurrentTime = 0;
    double FFirstTime = 0;
    double FPreviousPointTime = 0;
    double FFirstDay = 0;
    double FLastDay = 0;
    TMinuteRule FMinuteRule;
    bool FOutOfOrder = false; // a point went before an earlier one: sort once at the end
    TTimeLineTrack FTrack;
    TReadWarningCounter FWarnings;
};

void TLogAnalyser::fold(const QString &path, const TParsedPiece &piece) {
    FResult.lineCount += piece.lineCount;
    FWarnings.fold(path, piece);
    for (const TLineRecord &r : piece.records)
        add(r);
}

void TLogAnalyser::add(const TLineRecord &r) {
    switch (r.kind) {
    case TLineRecord::Time:
        timeLine(r);
        break;
    case TLineRecord::BadTime:
        FTrack.timeLine(r);
        break;
    case TLineRecord::PdopSats:
        FResult.controlMode = true;
        pdopLine(r);
        break;
    case TLineRecord::Pdop:
        pdopLine(r);
        break;
    case TLineRecord::SatPrn:
        if (r.a == 6)
            ++FFigures.sixEntryLines;
        else if (r.a == 8)
            ++FFigures.eightEntryLines;
        FMinute.trackedSatellites = r.b;
        break;
    case TLineRecord::SatLevel:
        satLevelLine(r);
        break;
    case TLineRecord::FixMode:
        fixModeLine(r);
        break;
    }
}

void TLogAnalyser::timeLine(const TLineRecord &r) {
    FCurrentTime = r.d;
    // Only the lines that count say when the log was logging; the six series still take
    // any line whose numbers read.
    FTrack.timeLine(r);
    // A malformed date leaves the time of day with day count 0 until the next time line.
    if (!(r.flags & TLineRecord::DateValid))
        return;
    if (FFirstTime == 0)
        FFirstTime = FCurrentTime;
    if (FFirstDay == 0)
        FFirstDay = std::trunc(FCurrentTime);
    if (r.flags & TLineRecord::LastDayQualifies)
        FLastDay = std::trunc(FCurrentTime);
    if (FMinuteRule.closes(r)) {
        plotMinute();
        FMinute = TMinute();
    }
}

void TLogAnalyser::pdopLine(const TLineRecord &r) {
    ++FMinute.pdopLines;
    const int value = r.a;
    // A value below 1 is no reading of the sky; it stands for the minute only when
    // nothing from 1 to 10 does.
    if (value < 1)
        FMinute.belowOne = true;
    else if (value <= 10 && value < FMinute.lowestPdop)
        FMinute.lowestPdop = value;
    if (value >= 1 && value <= 9) {
        ++FFigures.pdopCount;
        FFigures.pdopSum += value;
    }
}

void TLogAnalyser::satLevelLine(const TLineRecord &r) {
    ++FMinute.levelLines;
    FMinute.goodLevels += r.c;
    if (FMinute.trackedSatellites > 0)
        FMinute.sumOfSignalFractions = static_cast<float>(double(FMinute.sumOfSignalFractions) +
                                                          double(r.b) / FMinute.trackedSatellites);
    if (r.a > 0) {
        ++FMinute.nonEmptyLevelLines;
        FMinute.sumOfLineMeans = static_cast<float>(double(FMinute.sumOfLineMeans) + r.d);
    }
}

void TLogAnalyser::fixModeLine(const TLineRecord &r) {
    ++FMinute.fixModeLines;
    const int fix = r.flags & 3;
    const int mode = r.flags >> 2;
    FLastFix = static_cast<TFix>(fix + 1);
    FLastMode = static_cast<TMode>(mode + 1);
    ++FFigures.fixTallies[fix];
    ++FFigures.modeTallies[mode];
    FTrack.fixModeLine(fix == TLineRecord::Fix3D, mode == TLineRecord::FineOrControl);
}

void TLogAnalyser::addPoint(TSeriesIndex index, double x, double y, bool baseline) {
    // Appended; times that jump back are put in order once at the end, never by
    // inserting into the middle of a list.
    QList<TSeriesPoint> &points = FResult.series[index];
    if (!points.isEmpty() && x < points.constLast().x)
        FOutOfOrder = true;
    points.append({x, y, baseline});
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
                addPoint(TSeriesIndex(s), p, seriesBaseline(TSeriesIndex(s)), true);
        for (int s = 0; s < SeriesCount; ++s)
            addPoint(TSeriesIndex(s), t, seriesBaseline(TSeriesIndex(s)), true);
    }
    if (FMinute.pdopLines > 0) {
        if (FMinute.lowestPdop <= 10)
            addPoint(SeriesPdop, t, FMinute.lowestPdop);
        else if (FMinute.belowOne)
            addPoint(SeriesPdop, t, 10);
    }
    if (FMinute.nonEmptyLevelLines > 0)
        addPoint(SeriesStrength, t,
                 static_cast<float>(double(FMinute.sumOfLineMeans) / FMinute.nonEmptyLevelLines));
    if (FMinute.levelLines > 0)
        addPoint(SeriesNumGood, t, double(FMinute.goodLevels) / FMinute.levelLines);
    switch (FLastFix) {
    case TFix::NoFix:
        addPoint(SeriesFix, t, 0);
        break;
    case TFix::Fix2D:
        addPoint(SeriesFix, t, 0.8);
        break;
    case TFix::Fix3D:
        addPoint(SeriesFix, t, 1.6);
        break;
    case TFix::NoneYet:
        break;
    }
    if (FMinute.fixModeLines > 0 && FMinute.levelLines > 0)
        addPoint(SeriesSignal, t, 100.0 * double(FMinute.sumOfSignalFractions) / FMinute.levelLines);
    switch (FLastMode) {
    case TMode::Inactive:
        addPoint(SeriesMode, t, 0);
        break;
    case TMode::Coarse:
        addPoint(SeriesMode, t, 10);
        break;
    case TMode::FineOrControl:
        addPoint(SeriesMode, t, 20);
        break;
    case TMode::NoneYet:
        break;
    }
    if (t > 0)
        FPreviousPointTime = t;
}

QString TLogAnalyser::summary() const {
    auto percent = [](qint64 count, float h) { return NumberFormat::fixed(double(count) / double(h), 0); };
    QString s;
    const std::array<qint64, 3> &x = FFigures.fixTallies;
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
    const std::array<qint64, 3> &m = FFigures.modeTallies;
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
    if (const std::optional<double> pdop = FFigures.pdopAverage()) {
        s += QStringLiteral("\rAverage PDOP: ") + NumberFormat::fixed(*pdop, 2);
        // No list of 6 or 8 entries means no share to give, rather than a division by 0.
        if (const std::optional<double> seeking = FFigures.seekingPercent())
            s += QStringLiteral(",  GPS-seeking %1% (lower is better)").arg(NumberFormat::fixed(*seeking, 0));
        else
            s += QStringLiteral(",  GPS-seeking not available");
    }
    return s;
}

// A stable sort keeps points of equal time in the order they were made. The six lists are
// sorted side by side: the parsing threads are idle by now, and a clock that jumps leaves
// every list out of order.
void sortSeries(std::array<QList<TSeriesPoint>, SeriesCount> &series) {
    std::array<std::exception_ptr, SeriesCount> failures;
    const auto sortOne = [&](size_t i) {
        try {
            stableSortByKeys(series[i], [](const TSeriesPoint &p) { return orderKey(p.x); });
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < series.size(); ++i) {
        try {
            helpers.emplace_back(sortOne, i);
        } catch (const std::system_error &) {
            sortOne(i); // no thread to be had: sort it here
        }
    }
    sortOne(0);
    for (std::thread &t : helpers)
        t.join();
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

TAnalysisResult TLogAnalyser::finish(const QLocale &locale) {
    FResult.notes = DayCount::format(QStringLiteral("yyyy-mmm-dd \"from\" hh:nn"), FFirstTime, locale) +
                    DayCount::format(QStringLiteral(" \"to\" hh:nn"),
                                     FCurrentTime - 5.0 / DayCount::SecondsPerDay, locale) +
                    QStringLiteral(", %1 lines").arg(FResult.lineCount);
    FResult.summary = summary();
    FResult.firstDay = FFirstDay;
    FResult.lastDay = FLastDay;
    if (FOutOfOrder)
        sortSeries(FResult.series);
    FResult.timeLines = FTrack.finish();
    FResult.warnings = FWarnings.warnings();
    FResult.files = FWarnings.files();
    return std::move(FResult);
}

} // namespace

TAnalysisResult analyseLogs(const QStringList &names, const QString &dataFolder, const QLocale &locale) {
    // Each file is folded while it is read, so a month of logs never sits in memory; a
    // file that cannot be read throws before any result exists.
    QStringList paths;
    for (const QString &name : LogFiles::readingOrder(names))
        paths.append(LogFiles::resolve(name, dataFolder));
    TLogAnalyser analyser;
    forEachParsedPiece(paths, [&](TParsedPiece &piece) { analyser.fold(paths[piece.fileIndex], piece); });
    TAnalysisResult result = analyser.finish(locale);
    for (const QStringList &beside : LogFiles::setAsideFiles(paths))
        result.setAside += beside;
    return result;
}

QList<TAnalysisResult> analyseEachLog(const QStringList &paths, const QLocale &locale) {
    QList<TAnalysisResult> results;
    results.reserve(paths.size());
    std::optional<TLogAnalyser> analyser(std::in_place);
    // A file that gives no piece (an empty one) still has its result, of nothing read.
    auto finishUpTo = [&](qsizetype files) {
        while (results.size() < files) {
            results.append(analyser->finish(locale));
            analyser.emplace();
        }
    };
    forEachParsedPiece(paths, [&](TParsedPiece &piece) {
        finishUpTo(piece.fileIndex);
        analyser->fold(paths[piece.fileIndex], piece);
    });
    finishUpTo(paths.size());
    return results;
}

QString notesNamingTheLastDate(const TAnalysisResult &result, const QLocale &locale) {
    const TDaySpan days = shownDays(result);
    const qsizetype to = result.notes.indexOf(QStringLiteral(" to "));
    if (days.first == 0 || days.last <= days.first || to < 0 || result.timeLines.validTimeLines == 0)
        return result.notes;
    // The "to" time is the last time line's less 5 seconds.
    const qint64 at = result.timeLines.last - 5;
    const QDate last = DayCount::epoch().addDays(DayCount::dayOfSeconds(at));
    QString shown = result.notes;
    shown.insert(to + 4, QStringLiteral("%1-%2-%3 ")
                             .arg(last.year(), 4, 10, QLatin1Char('0'))
                             .arg(locale.monthName(last.month(), QLocale::ShortFormat))
                             .arg(last.day(), 2, 10, QLatin1Char('0')));
    return shown;
}

} // namespace Tessmoor
