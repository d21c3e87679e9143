#pragma once
// The satellite rows of a load in bounded memory, for `Tessmoor --satellites`. Rows come
// minute by minute; while the minutes' times never go back they are listed as made, and
// once a minute goes back they are all listed by time, then PRN, ties in the order made
// (TSatelliteAnalyser::finish's rule). A time that goes back late in the period puts its
// rows before those made long before, so none can be printed before the end: the rows are
// gathered in runs of at most RunRows, each full run spilled to a temporary file (put in
// order first once a minute has gone back), and the runs are read back at the end, merged
// when they need it. Months of rows thus cost a run of memory, whatever their order.
#include "SatelliteMinutes.h"

#include <QList>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <vector>

namespace Tessmoor {

class TSatelliteRowRuns {
public:
    // About 7 MiB of rows (a good month of minutes with eight satellites in each).
    static constexpr qsizetype RunRows = 128 * 1024;
    // `runRows` and `folder` (for the temporary files; the system's temporary folder when
    // empty) are for tests.
    explicit TSatelliteRowRuns(qsizetype runRows = RunRows, const QString &folder = QString());
    ~TSatelliteRowRuns();

    void add(const TSatelliteRow &row) {
        FRows.append(row);
        if (FRows.size() >= FRunRows && !FSpillFailed)
            spill();
    }
    // A minute point went before the one made last: the rows are listed by time and PRN.
    void timeWentBack() { FWentBack = true; }
    // Every row added, in the order above. Throws EFileError when a spilled run cannot be
    // read back or put in order.
    void forEachInOrder(const std::function<void(const TSatelliteRow &)> &f);
    qint64 count() const { return FCount + FRows.size(); }
    // Runs that went to a temporary file (for tests).
    int spilledRuns() const { return int(FRuns.size()); }

private:
    struct TRun {
        std::unique_ptr<QTemporaryFile> file; // spilled rows
        qint64 rows = 0;
        bool inOrder = false; // by time and PRN; else as made
    };
    void spill();
    void putInOrder(TRun &run);

    const qsizetype FRunRows;
    const QString FFolder;
    QList<TSatelliteRow> FRows; // the run being gathered
    std::vector<TRun> FRuns;
    qint64 FCount = 0; // rows in the spilled runs
    bool FWentBack = false;
    // A temporary file could not be written: the rows stay in memory from then on, as they
    // did before runs were spilled, rather than failing the command.
    bool FSpillFailed = false;
};

} // namespace Tessmoor
