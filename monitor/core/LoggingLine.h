#pragma once
// Whether and where the monitor logs, as one line under the window's controls and as the
// headless run's periodic report: the one place where those texts are made.
#include "DayLog.h"

#include <QString>

namespace Cardwyn {

struct TLoggingFacts {
    QString port;
    // "Log to disk".
    bool logging = true;
    // Full path of the current day log.
    QString logPath;
    // Day count of the last write that reached the disk; 0 when none has in this run.
    double lastWrite = 0;
    qsizetype linesToday = 0;
    // Lines received that are not yet on disk.
    qsizetype unsaved = 0;
    // Why the last write failed; empty when it succeeded.
    QString failure;
    // Another monitor writes this folder's day logs (who, and that nothing is written here).
    QString lockedBy;
    // Where a day log that could not be continued went, said once it was moved.
    QString movedAside;
    // Why the day logs are not in the working folder (TLogFolderChoice); empty when they are.
    QString folderNote;
    // Lines received cut: longer than the packetiser keeps, or unfinished when the port closed.
    qint64 linesCut = 0;
    // This run's writes and reads of day logs, and the lines let go without a write
    // (linesDropped).
    TDayLogStats dayLog;
    // The last closed day's seal (invalid when none is known).
    TSealHead sealed;
};

struct TLoggingLine {
    QString text;
    QString toolTip;
    // Lines are not reaching the disk: shown in a warning colour.
    bool warning = false;
};

// The window's line: the file's name (its full path in the tooltip).
TLoggingLine loggingLine(const TLoggingFacts &facts);
// The headless report: the same facts with the full path.
QString loggingReport(const TLoggingFacts &facts);

} // namespace Cardwyn
