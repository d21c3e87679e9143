#pragma once
// The day log: every received line of the current UTC day, as the bytes received, written to
// "yyyy-mm-dd_rx_data.txt" in the working folder at each minute mark (while logging is on) and
// at close; continued at start, switched at the first line of a new day. Only the lines not yet
// on disk are held in memory; the rest of the day is read back from a scratch copy when a
// whole rewrite, a seal or a rescue needs it (TDayBytes).
//
// Beyond the plain rewrite, no line is lost and no existing log is damaged:
// - At a day change with logging on, the old day's lines are written to the old day's
//   file before the switch; if that fails they stay pending and are retried with every
//   later write until one succeeds.
// - A write appends what arrived since the last successful write when the file is still
//   exactly what was last written (or loaded); otherwise it writes the whole list to a
//   temporary file and replaces the old one atomically. Every write is flushed to the disk
//   and checked; a failed append is cut back, so the file on disk stays whole.
// - A continued day log keeps every byte already in it exactly (a lone CR or LF, a last line
//   without end): new lines only ever go after them, by an append or a whole rewrite.
// - A day log that begins with a byte-order mark is decoded by it and continued in the ANSI
//   code page when every character it holds has a place there (its first write replaces it
//   whole, without the mark).
// - A day log that cannot be read, or cannot be continued without loss (a marked one with
//   characters the ANSI code page lacks, bytes the code page would not give back, larger
//   than MaxLoadSize), is not loaded; before the first write it is moved aside to
//   "<name>.unreadable-<n>" (a free n, nothing is overwritten), OnMovedAside says so, and a
//   new file is started.
// - A failed minute-mark write keeps every line and is retried at the next mark; the
//   failure is reported through OnStatusChange, not thrown.
// - writeRescue() puts every line not yet on disk into a file of its own, for the last way
//   out: beside the day log, else in a folder that outlives the process (never a temporary one).
// - Each successful write appends one record to the day's seal, "yyyy-mm-dd_rx_data.seal"
//   (TDaySeal): the length written, the SHA-256 of the whole file up to it (kept running, so
//   the cost is the new bytes only) and the digest of the record before. A seal whose record
//   cannot be written is counted and said; the day log's write still stands.
// - With lockFolder(), one monitor writes a folder's day logs: a monitor that finds the
//   folder's lock held by another process writes nothing there for the rest of its run.
#include "DayBytes.h"
#include "DayLogLock.h"
#include "DaySeal.h"
#include "TextFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace Cardwyn {

// What the day log did, wrote and dropped since it was made: for a status line or log.
struct TDayLogStats {
    qint64 bytesWritten = 0;   // bytes put into day log files by writes that succeeded
    qint64 appends = 0;        // writes that appended the new lines
    qint64 rewrites = 0;       // writes of a whole day through a temporary file
    qint64 changedOutside = 0; // rewrites because the file was not what was last written
    qint64 writeFailures = 0;  // writes that failed (the lines are kept)
    qint64 movedAside = 0;     // existing files moved aside instead of continued
    qint64 linesLoaded = 0;    // lines read from existing day logs
    qint64 linesDropped = 0;   // lines a day change with logging off let go unwritten
    qint64 linesRescued = 0;   // lines written to rescue files
    qint64 rescueFiles = 0;    // rescue files written
    qint64 sealRecords = 0;    // seal records written
    qint64 sealFailures = 0;   // seal records that could not be written
};

class TDayLog {
public:
    // A file larger than this (a day is about 30 MB) is not read into memory but kept aside
    // like an unreadable one.
    static constexpr qint64 MaxLoadSize = qint64(1) << 30;

    // `folder`: where the day logs lie; the current working folder (at construction) when empty.
    explicit TDayLog(const QString &folder = QString());

    // At start: today's day and file name by UtcNow, and the file's lines when it exists and
    // can be continued (otherwise the list starts empty).
    void open();
    // Takes the folder's lock (see TDayLogLock), and again before each write while no lock
    // could be had. False when another process holds it: then lockedBy() says who, failure()
    // says so, and no day log is written, not even at close.
    bool lockFolder();
    // Why this log writes nothing: another monitor holds the folder, its lock cannot be had,
    // or the folder was replaced under this one. Empty otherwise.
    const QString &lockedBy() const { return FLockedBy; }
    // Every received line, first of all: its bytes as received, without CR LF.
    void append(QByteArrayView raw);
    // The same for a line given as text (encoded in the ANSI code page).
    void append(QStringView line);
    // A line containing ":00 " writes the list (and any pending day) when logging is on.
    // Failures are kept in failure(), never thrown.
    void minuteMark(QByteArrayView raw, bool logging);
    void minuteMark(QStringView line, bool logging);
    // The lines not yet on disk are written now when logging is on (an append, as at a
    // minute mark): when the receiver falls silent, and so that none waits long.
    void writePending(bool logging);
    // The day check after every line: a new UTC day starts a new list under its own name.
    void checkDay(bool logging);
    // At close: writes pending days and the list when logging is on, then frees the list.
    // Throws EFileError (full path and the system's reason) and keeps everything when a
    // write fails, so closing again retries. Once closed, closing again does nothing.
    void close(bool logging);
    // Writes every line not yet on disk (pending days first, then the current day's unsaved
    // lines) to a new file "<day log>.rescue-<n>" beside the day log, or in the rescue folder
    // when that fails; returns its full path. Throws EFileError when both fail.
    QString writeRescue();
    // The bytes writeRescue would write: each unsaved line followed by CR LF.
    QByteArray unsavedBytes() const;
    // The rescue folder: "rescue" in the program's data folder unless set otherwise.
    static QString defaultRescueFolder();
    const QString &rescueFolder() const { return FRescueFolder; }
    void setRescueFolder(const QString &folder) { FRescueFolder = folder; }

    int logDay() const { return FLogDay; }
    const QString &logFileName() const { return FCurrent.fileName; }
    // The current day's lines, those on disk included.
    const TDayBytes &lines() const { return FCurrent.lines; }
    // Full path of the current day log.
    QString logFilePath() const;

    // Days whose lines are not yet on disk because their write failed.
    qsizetype pendingDays() const { return FPending.size(); }
    // Lines received that are not yet on disk, pending days included.
    qsizetype unsavedLines() const;
    // The last write failure's message; empty after a write that succeeded.
    const QString &failure() const { return FFailure; }
    bool failing() const { return !FFailure.isEmpty(); }
    const TDayLogStats &stats() const { return FStats; }
    // Day count of the last write that reached the disk; 0 before the first.
    double lastWrite() const { return FLastWrite; }
    // "earlier file moved to <name>.unreadable-<n>" once today's file was moved aside.
    const QString &movedAside() const { return FMovedAside; }

    // Called whenever failure() changes.
    std::function<void()> OnStatusChange;
    // Called when a day log that could not be continued was moved aside: what, why, where to.
    std::function<void(const QString &message)> OnMovedAside;
    // Called when a day is closed (its last write at a day change or at close): its seal's head.
    std::function<void(const TSealHead &head)> OnSealed;
    // Called when a seal disagrees with its day log at start, or a record cannot be written.
    std::function<void(const QString &message)> OnSealWarning;

    // The last closed day's seal: of this run, or at start the latest earlier seal in the folder.
    const TSealHead &lastSealed() const { return FLastSealed; }
    // The current day's seal.
    const TDaySeal &seal() const { return FCurrent.seal; }

private:
    struct TDay {
        QString fileName;
        TDayBytes lines;
        // The file could not be loaded: it is read again, or moved aside, before the first write.
        bool setAside = false;
        QString setAsideWhy;
        // What of `lines` is on disk, and the file as it was then (invalid: unknown).
        qint64 savedBytes = 0;
        qsizetype savedLines = 0;
        TextFile::TFileStamp stamp;
        // Lines received since the last successful write.
        qsizetype unwritten = 0;
        TDaySeal seal;
        // Why the next write must replace the file whole, for its seal record; empty: a new file.
        QString rewriteWhy;
    };

    void switchTo(int day);
    // Reads a day log into `day`, or marks it to be set aside.
    void load(TDay &day);
    void write(TDay &day);
    // write(), and once more after the day's scratch copy gave way when the disk ran full.
    void writeGivingRoom(TDay &day);
    void moveAside(const QString &path, const QString &why);
    // Writes pending days, then the current one when `current`; rethrows the first failure
    // after trying them all.
    void writeAll(bool current);
    // writeAll, its failure kept in failure() instead of thrown.
    void writeReporting(bool current);
    void setFailure(const QString &message);
    // One seal record for the write just done; a failure is counted and said, not thrown.
    void seal(TDay &day, Seal::TWrite write, const QString &why);
    // The day's last write is done: its head is the last closed day's.
    void sealClosed(const TDay &day);
    void sealWarning(const TDay &day, const QString &message);
    QString pathOf(const QString &fileName) const;
    // The bytes of a day from `from` on, which are not safely on disk.
    struct TUnsaved {
        const TDayBytes *bytes = nullptr;
        qint64 from = 0;
    };
    // Adds the bytes of `day` not yet safely on disk to `parts`, and their lines to `lines`.
    void appendUnsaved(const TDay &day, QList<TUnsaved> &parts, qsizetype &lines) const;
    // Every day's unsaved bytes, pending days first; `lines` counts their lines.
    QList<TUnsaved> unsaved(qsizetype &lines) const;
    // Where the days' scratch copies go.
    QString scratchFolder() const;
    TDay newDay(const QString &fileName) const;

    QDir FFolder;
    QString FRescueFolder;
    // False (with lockedBy() set) when the locked folder or lock file is no longer there.
    bool folderStillLocked();

    TDayLogLock FLock;
    bool FLocking = false;
    QString FLockedBy;
    TDay FCurrent;
    int FLogDay = 0;
    QList<TDay> FPending;
    QString FFailure;
    TDayLogStats FStats;
    double FLastWrite = 0;
    QString FMovedAside;
    bool FClosed = false;
    // What occasions the writes now: "minute", "save", "day-change", "stop".
    QByteArray FOccasion = "minute";
    QByteArray FWritingAt;
    TSealHead FLastSealed;
};

} // namespace Cardwyn
