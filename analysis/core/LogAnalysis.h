#pragma once
// The analysis of day logs, free of widgets: reads the named files, walks their lines
// once and condenses them into one point per minute on six series, with the notes and
// summary texts. The window only applies the result.
#include "ReadWarnings.h"
#include "TimeLineTrack.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace Tessmoor {

struct TSeriesPoint {
    double x; // day count
    double y;
    bool baseline = false; // added by the gap rule at the baseline: no value of the receiver's
};

// The six series in their visiting order.
enum TSeriesIndex {
    SeriesStrength,
    SeriesNumGood,
    SeriesFix,
    SeriesPdop,
    SeriesSignal,
    SeriesMode,
    SeriesCount
};

// The period's counts behind the summary.
struct TPeriodFigures {
    std::array<qint64, 3> fixTallies{};  // no fix, 2D, 3D
    std::array<qint64, 3> modeTallies{}; // inactive, coarse, fine-or-control
    qint64 pdopCount = 0;                // PDOP values from 1 to 9
    qint64 pdopSum = 0;
    qint64 sixEntryLines = 0;
    qint64 eightEntryLines = 0;
    // The mean of the PDOP values from 1 to 9; none without one.
    std::optional<double> pdopAverage() const;
    // The share of the lists of 6 or 8 entries that hold 8, in percent; none without one.
    std::optional<double> seekingPercent() const;
};

struct TAnalysisResult {
    // Each series in ascending x, a point with an x already present after the others,
    // as the chart keeps them; in regular data that is the order the points were made.
    std::array<QList<TSeriesPoint>, SeriesCount> series;
    bool controlMode = false; // FControlMode
    QString notes;            // caption of LabelNotes
    QString summary;          // caption of LabelSummary (lines joined by CR)
    double firstDay = 0;      // for SetDayRange; 0 means no time line was read
    double lastDay = 0;
    qsizetype lineCount = 0;
    // What could not be taken as written: the bad time lines (left out of the coverage, the
    // gaps and the events), unreadable PDOP values, cut lines.
    TReadWarnings warnings;
    // The same for each file read, in reading order.
    QList<TFileWarnings> files;
    // Files beside the logs read that the monitor moved aside ("<name>.unreadable-<n>").
    QStringList setAside;
    TPeriodFigures figures;
    TTimeLineFacts timeLines; // gaps, coverage and events
};

// The days the charts show: those of the valid time lines (a first time line cut in its year
// would otherwise stretch the axis over two thousand years); the days of any readable time
// line when none is valid; first 0 when none was read.
struct TDaySpan {
    double first = 0;
    double last = 0;
};
TDaySpan shownDays(const TAnalysisResult &result);

// The notes as the window and its pictures show them: over several days the "to" time names
// its date too ("2026-Dec-01 from 00:00 to 2026-Dec-31 23:59, ..."); the notes themselves,
// which Copy and --report carry, stay as the analysis wrote them.
QString notesNamingTheLastDate(const TAnalysisResult &result, const QLocale &locale = QLocale());

// Series titles in visiting order: "Strength", "Num good", "2D/3D fix", "PDOP", "Signal", "Mode".
QString seriesTitle(TSeriesIndex index);

// What a series shows across a gap in the data: 10 for "PDOP", 0 for the others.
double seriesBaseline(TSeriesIndex index);

// Reads and analyses the named day logs. `dataFolder` ends with a path delimiter; a name
// that is an absolute path is read from there. One name is taken unchanged; several are
// read in ascending order ignoring case. Throws EFileError when any file cannot be read
// or is no regular file, in which case nothing else has happened. The files are read and
// their lines parsed on all cores; the result is the same as one walk in order. `locale` gives the month
// names of the notes.
TAnalysisResult analyseLogs(const QStringList &names, const QString &dataFolder,
                            const QLocale &locale = QLocale());

// Analyses each of the files at `paths` alone, as analyseLogs({path}) would, in the order
// given: one result for each. The files are read one after the other through one pipeline,
// so that both cores stay busy from one file to the next. Throws EFileError as analyseLogs.
QList<TAnalysisResult> analyseEachLog(const QStringList &paths, const QLocale &locale = QLocale());

} // namespace Tessmoor
