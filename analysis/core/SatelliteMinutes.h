#pragma once
// Each satellite's signal, minute by minute, free of widgets: every satellite-level line is
// matched channel by channel with the latest satellite-number line before it, and each
// PRN's levels are summed over minutes made by the six series' rule, from the time lines
// that count (CountedTimeLines.h).
// `Tessmoor --satellites` prints the rows; the "Satellites..." view draws them.
#include "LineRecords.h"
#include "MinuteRule.h"
#include "ReadWarnings.h"
#include "TimeLineTrack.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <unordered_map>
#include <vector>

namespace Tessmoor {

// One PRN in one minute. Times are whole seconds since 1899-12-30 (a day count times
// 86400), as time lines carry whole seconds.
struct TSatelliteRow {
    qint64 time = 0; // the minute point: the time line that closed the minute
    qint32 prn = 0;
    qint64 lines = 0;   // level lines in which the PRN had a channel
    qint64 tracked = 0; // of those, with a level above 0 (seconds tracked)
    qint64 good = 0;    // of those, with a level of 4 or more
    qint64 levelSum = 0;
    qint32 levelMax = 0;
    double levelMean() const { return lines > 0 ? double(levelSum) / double(lines) : 0.0; }
};

class TSatelliteRowRuns;

struct TSatelliteResult {
    QList<TSatelliteRow> rows; // by time, then PRN ascending (none when they went to runs)
    QList<qint64> minutes;     // every minute point, rows or not, in reading order
    TTimeLineFacts timeLines;  // gaps and coverage, as the charts have them
    qint64 lineCount = 0;
    // The bad time lines by kind and the cut lines (no PDOP is read here).
    TReadWarnings warnings;
};

// The mean of `sum` over `lines` with two decimals, halves rounded away from zero, worked
// out in whole numbers so that no mean lands on the wrong side of a half ("6.25", "0.00").
QString levelMeanText(qint64 sum, qint64 lines);

// The rows as CSV: header "time,prn,lines,tracked,good,level_mean,level_max", time as
// yyyy-mm-ddThh:nn:ss (UTC); LF line ends.
void writeSatellitesCsv(const QList<TSatelliteRow> &rows, QIODevice &out);
void writeSatellitesCsv(TSatelliteRowRuns &rows, QIODevice &out);
QByteArray satellitesCsv(const QList<TSatelliteRow> &rows);

// Folds the records of a load in reading order, with the entries of their satellite lists.
class TSatelliteAnalyser {
public:
    TSatelliteAnalyser();
    // The rows go to `runs` as they are made, rather than to the result.
    void putRowsInto(TSatelliteRowRuns *runs) { FRuns = runs; }
    // `channels` points at the record's entries when it is a SatPrn or SatLevel record,
    // and moves past them.
    void add(const TLineRecord &r, const qint32 *&channels);
    void addPiece(const std::vector<TLineRecord> &records, const std::vector<qint32> &channels);
    // A piece of the file at `path`, in reading order: its lines, what could not be read as
    // written, and its records.
    void fold(const QString &path, const TParsedPiece &piece);
    TSatelliteResult finish();

private:
    struct TSlot {
        qint32 prn = 0;
        qint64 lineStamp = -1; // the level line that counted it last
        qint64 lines = 0, tracked = 0, good = 0, levelSum = 0;
        qint32 levelMax = 0;
    };
    void timeLine(const TLineRecord &r);
    void levelLine(const qint32 *levels, int count);
    TSlot &slot(qint32 prn);
    void closeMinute(qint64 time);

    TSatelliteResult FResult;
    TSatelliteRowRuns *FRuns = nullptr;
    std::vector<qint32> FPrns; // the latest satellite-number line's entries
    bool FHavePrns = false;
    qint64 FLevelLine = 0;
    TMinuteRule FMinuteRule;   // the six series' minutes
    std::vector<TSlot> FSlots; // the minute's PRNs, in the order first met
    // Where each PRN's slot is: small PRNs (all that receivers report) directly, others
    // through a map, so that no list of PRNs, however odd, is searched.
    std::array<int, 256> FSmall;
    std::unordered_map<qint32, int> FLarge;
    TTimeLineTrack FTrack;
    TReadWarningCounter FWarnings{false}; // no PDOP is read here
};

// Reads the named day logs as one period, as analyseLogs reads them (`dataFolder` ends
// with a path delimiter; several names are read in ascending order ignoring case). Throws
// EFileError when any file cannot be read. With `runs`, the rows go there, in bounded memory.
TSatelliteResult analyseSatellites(const QStringList &names, const QString &dataFolder,
                                   TSatelliteRowRuns *runs = nullptr);

} // namespace Tessmoor
