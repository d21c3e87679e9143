/*
 * Holds satellite rows in memory up to a run's length, writes full runs to temporary files as raw
 * bytes, and hands all rows back in one listing. Whether time ever went back decides how: if not,
 * the runs are simply read one after another; if so, each run is sorted by itself and the sorted
 * runs are merged through a heap. A run that cannot be written stays in memory, whereas a failure
 * to read one back throws.
 */
#include "SatelliteRowRuns.h"

#include "StableOrder.h"
#include "TextFile.h"

#include <QDir>

#include <algorithm>
#include <type_traits>

namespace Tessmoor {

namespace {

static_assert(std::is_trivially_copyable_v<TSatelliteRow>, "rows are spilled as their bytes");

// The sort is stable, so rows with equal time and PRN keep the order they were made in, which the
// merge relies on for ties.
void sortByTimeAndPrn(QList<TSatelliteRow> &rows) {
    stableSortByKeys(
        rows, [](const TSatelliteRow &r) { return orderKey(r.time); },
        [](const TSatelliteRow &r) { return orderKey(qint64(r.prn)); });
}

bool before(const TSatelliteRow &a, const TSatelliteRow &b) {
    return a.time != b.time ? a.time < b.time : a.prn < b.prn;
}

// A spilled run read back in blocks.
class TRunReader {
public:
    TRunReader(QTemporaryFile &file, qint64 rows) : FFile(file), FLeft(rows) {
        if (!FFile.seek(0))
            TextFile::throwFileError("read", FFile.fileName(), FFile.errorString());
    }
    // The next row, or null at the run's end.
    const TSatelliteRow *next() {
        if (FAt == FBlock.size()) {
            if (FLeft == 0)
                return nullptr;
            // The last block may be shorter: a run of 5000 rows is read as 2048, 2048 and 904.
            const qint64 rows = std::min<qint64>(FLeft, BlockRows);
            FBlock.resize(size_t(rows));
            const qint64 bytes = rows * qint64(sizeof(TSatelliteRow));
            if (FFile.read(reinterpret_cast<char *>(FBlock.data()), bytes) != bytes)
                TextFile::throwFileError("read", FFile.fileName(), FFile.errorString());
            FLeft -= rows;
            FAt = 0;
        }
        // Points into the block, which a later call may refill, so the caller must be done with a
        // row before asking for the next.
        return &FBlock[FAt++];
    }

private:
    static constexpr qint64 BlockRows = 2048;
    QTemporaryFile &FFile;
    qint64 FLeft;
    std::vector<TSatelliteRow> FBlock;
    size_t FAt = 0;
};

} // namespace

TSatelliteRowRuns::TSatelliteRowRuns(qsizetype runRows, const QString &folder)
    : FRunRows(std::max<qsizetype>(runRows, 1)), FFolder(folder.isEmpty() ? QDir::tempPath() : folder) {
    // Capped, so that a small load does not claim memory for a whole run.
    FRows.reserve(std::min<qsizetype>(FRunRows, 4096));
}

// Each QTemporaryFile removes its file when it is destroyed.
TSatelliteRowRuns::~TSatelliteRowRuns() = default;

void TSatelliteRowRuns::spill() {
    TRun run;
    // Runs spilled before time first went back stay as made; putInOrder() sorts them when the rows
    // are listed.
    if (FWentBack) {
        sortByTimeAndPrn(FRows);
        run.inOrder = true;
    }
    run.file =
        std::make_unique<QTemporaryFile>(QDir(FFolder).filePath(QStringLiteral("Tessmoor-rows-XXXXXX")));
    const qint64 bytes = FRows.size() * qint64(sizeof(TSatelliteRow));
    // The flush brings out buffered write errors here, while FRows still holds the rows. On
    // failure nothing is counted or cleared, and the unfinished file goes with the local run.
    if (!run.file->open() ||
        run.file->write(reinterpret_cast<const char *>(FRows.constData()), bytes) != bytes ||
        !run.file->flush()) {
        FSpillFailed = true;
        return;
    }
    run.rows = FRows.size();
    FCount += run.rows;
    FRuns.push_back(std::move(run));
    FRows.resize(0);
}

// Sorts one run in memory and writes it back over itself; the byte count is the same, so the row
// count still fits the file.
void TSatelliteRowRuns::putInOrder(TRun &run) {
    QList<TSatelliteRow> rows(run.rows);
    const qint64 bytes = run.rows * qint64(sizeof(TSatelliteRow));
    if (!run.file->seek(0) || run.file->read(reinterpret_cast<char *>(rows.data()), bytes) != bytes)
        TextFile::throwFileError("read", run.file->fileName(), run.file->errorString());
    sortByTimeAndPrn(rows);
    if (!run.file->seek(0) ||
        run.file->write(reinterpret_cast<const char *>(rows.constData()), bytes) != bytes ||
        !run.file->flush())
        TextFile::throwFileError("write", run.file->fileName(), run.file->errorString());
    run.inOrder = true;
}

void TSatelliteRowRuns::forEachInOrder(const std::function<void(const TSatelliteRow &)> &f) {
    if (!FWentBack) {
        // As made: run after run.
        for (TRun &run : FRuns) {
            TRunReader reader(*run.file, run.rows);
            while (const TSatelliteRow *row = reader.next())
                f(*row);
        }
        for (const TSatelliteRow &r : std::as_const(FRows))
            f(r);
        return;
    }
    sortByTimeAndPrn(FRows);
    for (TRun &run : FRuns)
        if (!run.inOrder)
            putInOrder(run);
    // Each run's next row, the runs in the order they were made and the rows in memory
    // last: a tie goes to the earlier run, which holds the rows made first.
    std::vector<TRunReader> readers;
    readers.reserve(FRuns.size());
    for (TRun &run : FRuns)
        readers.emplace_back(*run.file, run.rows);
    struct THead {
        const TSatelliteRow *row;
        size_t run;
    };
    std::vector<THead> heads;
    qsizetype memoryAt = 0;
    // The index one past the readers stands for the rows in memory, so the merge treats them as
    // one more run.
    auto advance = [&](size_t run) -> const TSatelliteRow * {
        if (run < readers.size())
            return readers[run].next();
        return memoryAt < FRows.size() ? &FRows.at(memoryAt++) : nullptr;
    };
    // A heap whose top is the least row, the earlier run among equal ones.
    auto later = [](const THead &a, const THead &b) {
        // The standard heap keeps its greatest element on top, so the comparison is turned round:
        // true means that a comes out after b.
        if (before(*a.row, *b.row))
            return false;
        if (before(*b.row, *a.row))
            return true;
        return a.run > b.run;
    };
    for (size_t run = 0; run <= readers.size(); ++run)
        if (const TSatelliteRow *row = advance(run))
            heads.push_back({row, run});
    std::make_heap(heads.begin(), heads.end(), later);
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        THead &head = heads.back();
        // Handed on before advance(), which may overwrite the block that the row lies in. For one
        // PRN with times 5 and 9 in a spilled run and 5 and 7 in memory, the order is 5 from the
        // run, 5 from memory, 7, 9.
        f(*head.row);
        if (const TSatelliteRow *row = advance(head.run)) {
            head.row = row;
            std::push_heap(heads.begin(), heads.end(), later);
        } else {
            heads.pop_back();
        }
    }
}

} // namespace Tessmoor
