#pragma once
// The day log: every received line of the current UTC day, kept in memory and written
// whole to "yyyy-mm-dd_rx_data.txt" in the working folder at each minute mark (while
// logging is on) and at close; continued at start, switched at the first line of a new day.
//
// Beyond the plain rewrite, no line is lost:
// - At a day change with logging on, the old day's lines are written to the old day's
//   file before the switch; if that fails they stay pending and are retried with every
//   later write until one succeeds.
// - Every write goes through a temporary file and an atomic replace.
// - A day log that exists but cannot be read when it is opened is read again before the
//   first write; if it still cannot be read it is moved aside to
//   "<name>.unreadable-<n>" (a free n, nothing is overwritten) before the new file is written.
// - A failed minute-mark write keeps every line and is retried at the next mark; the
//   failure is reported through OnStatusChange, not thrown.
#include "LogLines.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace Cardwyn {

class TDayLog {
public:
    // A file larger than this is no day log of ours (a day is about 30 MB): it is not read
    // into memory but kept aside like an unreadable one.
    static constexpr qint64 MaxLoadSize = qint64(1) << 30;

    // `folder`: where the day logs lie; the current working folder (at construction) when empty.
    explicit TDayLog(const QString &folder = QString());

    // At window creation: today's day and file name by UtcNow, and the file's lines when it
    // exists (a failure to read it leaves the list empty).
    void open();
    // Every received line, first of all.
    void append(QStringView line);
    // A line containing ":00 " writes the list (and any pending day) when logging is on.
    // Failures are kept in failure(), never thrown.
    void minuteMark(QStringView line, bool logging);
    // The day check after every line: a new UTC day starts a new list under its own name.
    void checkDay(bool logging);
    // At close: writes pending days and the list when logging is on, then frees the list.
    // Throws EFileError (full path and the system's reason) and keeps everything when a
    // write fails, so closing again retries.
    void close(bool logging);

    int logDay() const { return FLogDay; }
    const QString &logFileName() const { return FLogFileName; }
    const TLogLines &lines() const { return FLogLines; }
    // Full path of the current day log.
    QString logFilePath() const;

    // Days whose lines are not yet on disk because their write failed.
    qsizetype pendingDays() const { return FPending.size(); }
    // The last write failure's message; empty after a write that succeeded.
    const QString &failure() const { return FFailure; }
    bool failing() const { return !FFailure.isEmpty(); }

    // Called whenever failure() changes.
    std::function<void()> OnStatusChange;

private:
    struct TDay {
        QString fileName;
        TLogLines lines;
        bool unreadable = false;
    };

    void switchTo(int day);
    // Reads a day log into `lines`; `unreadable` when it exists but cannot be read.
    void load(const QString &fileName, TLogLines &lines, bool &unreadable) const;
    void write(const QString &fileName, TLogLines &lines, bool &unreadable);
    void moveAside(const QString &path) const;
    // Writes pending days, then the current one when `current`; rethrows the first failure
    // after trying them all.
    void writeAll(bool current);
    // writeAll, its failure kept in failure() instead of thrown.
    void writeReporting(bool current);
    void setFailure(const QString &message);
    QString pathOf(const QString &fileName) const;

    QDir FFolder;
    TLogLines FLogLines;
    QString FLogFileName;
    int FLogDay = 0;
    // The current day's file existed but could not be read: its lines are not in the list.
    bool FUnreadable = false;
    QList<TDay> FPending;
    QString FFailure;
};

} // namespace Cardwyn
