/*
 * Turns a snapshot of logging facts into text for two readers: a one-line status with tooltip, and
 * a report line. Both first ask notLogging for a reason why lines are not reaching the disk, and
 * only an empty answer leads to the normal text from logging. The run's counters from the day log
 * go into the tooltip alone. Nothing here keeps state or changes the facts, so a text is only as
 * current as the snapshot passed in.
 */
#include "LoggingLine.h"

#include "DayCount.h"

#include <QDateTime>
#include <QFileInfo>

namespace Cardwyn {

namespace {
QString lastWriteText(double lastWrite) {
    // Without this check a day count of 0, which means no write in this run, would be shown as a
    // clock time.
    if (lastWrite <= 0)
        return QStringLiteral("no write yet");
    return QStringLiteral("last write %1 UTC").arg(DayCount::clockText(lastWrite));
}

QString linesText(qsizetype n) {
    return n == 1 ? QStringLiteral("1 line today") : QStringLiteral("%1 lines today").arg(n);
}

// The loud form, or empty while the lines reach the disk.
QString notLogging(const TLoggingFacts &f) {
    // The order of these checks decides which reason is shown when several hold: a folder held by
    // another monitor outranks the switch, and the switch outranks a failed write.
    if (!f.lockedBy.isEmpty())
        return QStringLiteral("NOT LOGGING: ") + f.lockedBy;
    // The third value brings its own noun: 5 unsaved of 12 on COM4 reads "(COM4; 5 of 12 lines
    // today not on disk)".
    if (!f.logging)
        return QStringLiteral("NOT LOGGING: \"Log to disk\" is off (%1; %2 of %3 not on disk)")
            .arg(f.port)
            .arg(f.unsaved)
            .arg(linesText(f.linesToday));
    // Nothing kept yet (a folder found unwritable at start): the reason alone.
    if (!f.failure.isEmpty() && f.unsaved == 0)
        return QStringLiteral("NOT LOGGING: ") + f.failure;
    if (!f.failure.isEmpty())
        return QStringLiteral("NOT LOGGING: the write failed, %1 kept for the next minute mark: %2")
            .arg(f.unsaved == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(f.unsaved),
                 f.failure);
    return QString();
}

// The plural text must hold a %1 for the number; it also serves 0, as in "0 appends".
QString counted(qint64 n, const QString &one, const QString &many) {
    return n == 1 ? one : many.arg(n);
}

// What this run did with the day logs, for a person who wonders where the lines went: only
// the counts that are not 0.
QStringList dayLogCounts(const TDayLogStats &s) {
    QStringList tip;
    // Either kind of write brings up the row, and both counts are then shown: 3 appends without a
    // rewrite end in "3 appends and 0 whole rewrites".
    if (s.appends + s.rewrites > 0)
        tip << QStringLiteral("Written this run: %1 in %2 and %3")
                   .arg(counted(s.bytesWritten, QStringLiteral("1 byte"), QStringLiteral("%1 bytes")),
                        counted(s.appends, QStringLiteral("1 append"), QStringLiteral("%1 appends")),
                        counted(s.rewrites, QStringLiteral("1 whole rewrite"),
                                QStringLiteral("%1 whole rewrites")));
    if (s.changedOutside > 0)
        tip << QStringLiteral("Rewritten whole because the file on disk was not as last written "
                              "(changed by another program): %1")
                   .arg(s.changedOutside);
    // Counts failures over the whole run, so the row stays after a later write has succeeded and
    // f.failure is empty again.
    if (s.writeFailures > 0)
        tip << QStringLiteral("Writes that failed this run: %1; their lines were kept for the next write")
                   .arg(s.writeFailures);
    if (s.linesLoaded > 0)
        tip << QStringLiteral("Lines continued from day logs on disk: %1").arg(s.linesLoaded);
    if (s.movedAside > 0)
        tip << QStringLiteral("Day logs moved aside instead of continued: %1").arg(s.movedAside);
    if (s.rescueFiles > 0)
        tip << QStringLiteral("Lines rescued: %1 in %2")
                   .arg(s.linesRescued)
                   .arg(counted(s.rescueFiles, QStringLiteral("1 rescue file"),
                                QStringLiteral("%1 rescue files")));
    return tip;
}

QString logging(const TLoggingFacts &f, const QString &file) {
    // One arg call fills all four places in a single pass, so a "%3" inside a port or file name
    // stays as it is; chained calls would replace it.
    QString text = QStringLiteral("Logging %1 to %2: %3, %4")
                       .arg(f.port, file, lastWriteText(f.lastWrite), linesText(f.linesToday));
    if (f.linesCut > 0)
        text += f.linesCut == 1 ? QStringLiteral(", 1 line cut")
                                : QStringLiteral(", %1 lines cut").arg(f.linesCut);
    if (!f.movedAside.isEmpty())
        text += QStringLiteral(" (") + f.movedAside + QLatin1Char(')');
    if (!f.folderNote.isEmpty())
        text += QStringLiteral(" (") + f.folderNote + QLatin1Char(')');
    return text;
}
} // namespace

TLoggingLine loggingLine(const TLoggingFacts &f) {
    TLoggingLine line;
    const QString loud = notLogging(f);
    // The warning flag is derived from the text itself, so colour and wording cannot disagree.
    line.warning = !loud.isEmpty();
    line.text = line.warning ? loud : logging(f, QFileInfo(f.logPath).fileName());
    QStringList tip{
        QStringLiteral("Port: ") + f.port, QStringLiteral("Day log: ") + f.logPath,
        QStringLiteral("Last write: ") + lastWriteText(f.lastWrite),
        QStringLiteral("Lines today: %1, of which %2 not yet on disk").arg(f.linesToday).arg(f.unsaved)};
    // The rows from here on are tested independently, so the tooltip also names causes that the
    // line, which shows one reason, left out.
    if (!f.logging)
        tip << QStringLiteral("\"Log to disk\" is off: nothing is written until it is ticked again; "
                              "then the next minute mark writes every line kept.");
    if (!f.failure.isEmpty())
        tip << QStringLiteral("Last write failed: ") + f.failure;
    if (!f.movedAside.isEmpty())
        tip << f.movedAside;
    if (f.linesCut > 0)
        tip << QStringLiteral("Lines cut: %1, received without their line end (longer than the port keeps, "
                              "or unfinished when the port closed); each is logged as received.")
                   .arg(f.linesCut);
    if (f.dayLog.linesDropped > 0)
        tip << QStringLiteral(
                   "Lines never written: %1, let go at a new day or at close while \"Log to disk\" "
                   "was off, or while another monitor wrote this folder.")
                   .arg(f.dayLog.linesDropped);
    tip << dayLogCounts(f.dayLog);
    line.toolTip = tip.join(QLatin1Char('\n'));
    return line;
}

QString loggingReport(const TLoggingFacts &f) {
    // The loud form doesn't name the day log, so its path is added in brackets; the normal form
    // already contains it.
    const QString loud = notLogging(f);
    return loud.isEmpty() ? logging(f, f.logPath)
                          : loud + QStringLiteral(" [") + f.logPath + QLatin1Char(']');
}

} // namespace Cardwyn
