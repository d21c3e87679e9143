/*
 * Runs the monitor core without a window and turns its signals into single text lines on FReport.
 * The constructor connects the signals, start() opens the port unless the folder's day log is
 * locked, and stop() closes the port, writes the log and yields the exit status. FLastQuiet and
 * FLogFailing remember the last state, so a recovery is told only after a problem.
 * THeadlessApplication keeps exceptions from event handlers from ending the event loop.
 */
#include "HeadlessLogger.h"

#include "ComPort.h"
#include "Errors.h"

#include <QDir>

namespace Cardwyn {

THeadlessLogger::THeadlessLogger(TMonitorOptions options, std::FILE *report, QObject *parent)
    : QObject(parent), FCore(new TMonitorCore(std::move(options), this)), FReport(report) {
    // A logger that does not log is no use: the window's "Log to disk" does not apply here.
    FCore->setLogging(true);
    connect(FCore, &TMonitorCore::OnPortOpened, this,
            [this](const QString &port) { say(QStringLiteral("port %1 opened").arg(port)); });
    connect(FCore, &TMonitorCore::OnRetry, this, [this](int count, const QString &reason) {
        say(QStringLiteral("retry %1: %2").arg(count).arg(reason));
    });
    connect(FCore, &TMonitorCore::OnQuietStatus, this, &THeadlessLogger::quietStatus);
    connect(FCore, &TMonitorCore::OnLogStatus, this, &THeadlessLogger::logStatus);
    connect(FCore, &TMonitorCore::OnDayChange, this, [this](const QString &fileName) {
        say(QStringLiteral("new UTC day: day log %1").arg(fileName));
    });
    connect(FCore, &TMonitorCore::OnLineCut, this, [this](qint64 dropped, qint64 cutSoFar) {
        if (dropped == 0)
            say(QStringLiteral("an unfinished line was logged as it stood when the port closed "
                               "(%1 lines cut so far)")
                    .arg(cutSoFar));
        else
            say(QStringLiteral("a line without line end was cut: %1 bytes dropped (%2 lines cut so far)")
                    .arg(dropped)
                    .arg(cutSoFar));
    });
}

void THeadlessLogger::say(const QString &text) {
    std::fprintf(FReport, "Cardwyn: %s\n", text.toLocal8Bit().constData());
    // A report redirected to a file or pipe is usually buffered; flushing makes each event visible
    // at once.
    std::fflush(FReport);
}

bool THeadlessLogger::start() {
    if (!FCore->dayLog().lockedBy().isEmpty()) {
        // A later stop() now returns 0 without touching port or log, so the refusal shows only in
        // the false returned here.
        FStopped = true; // nothing to write at the end
        say(FCore->dayLog().lockedBy());
        return false;
    }
    if (const auto failure = FCore->storeFailure())
        say(*failure);
    // Said before the core starts, so that it precedes the lines about the port opening or being
    // retried.
    say(QStringLiteral("logging port %1 to %2").arg(FCore->ComPort->Port(), FCore->dayLog().logFilePath()));
    FCore->start();
    return true;
}

void THeadlessLogger::quietStatus(const QString &status) {
    // The silent status counts the retries, which have a line of their own.
    if (status.isEmpty()) {
        if (!FLastQuiet.isEmpty())
            say(QStringLiteral("receiving again"));
    } else if (status.startsWith(QLatin1String("Port lost")) && status != FLastQuiet) {
        say(status);
    }
    // Kept for statuses that print nothing too, so "receiving again" also follows a silence that
    // had no line here.
    FLastQuiet = status;
}

void THeadlessLogger::logStatus(const QString &failure) {
    // The last write's failure has a line of its own.
    if (FStopped)
        return;
    if (!failure.isEmpty())
        say(QStringLiteral("day log write failed, lines kept for the next minute mark: %1").arg(failure));
    else if (FLogFailing)
        say(QStringLiteral("day log written again: %1").arg(FCore->dayLog().logFilePath()));
    // Every failed report is printed, but the recovery only once: the next empty failure finds the
    // flag false.
    FLogFailing = !failure.isEmpty();
}

int THeadlessLogger::stop() {
    if (FStopped)
        return FExitCode;
    // Set before the last write, so logStatus() stays quiet while stop() reports the outcome
    // itself, and a second call just returns the stored status.
    FStopped = true;
    // The port closes first, so no line can arrive after the final write.
    FCore->closePort();
    try {
        FCore->closeDayLog();
        say(QStringLiteral("day log written: %1").arg(FCore->dayLog().logFilePath()));
        const TDayLogStats &stats = FCore->dayLog().stats();
        say(QStringLiteral(
                "this run wrote %1 bytes of day logs in %2 appends and %3 whole writes; %4 failed writes")
                .arg(stats.bytesWritten)
                .arg(stats.appends)
                .arg(stats.rewrites)
                .arg(stats.writeFailures));
        FExitCode = 0;
        return FExitCode;
    } catch (const EError &e) {
        say(QStringLiteral("the last write of the day log failed: %1").arg(e.message()));
    }
    // The status stays 1 even if the rescue below succeeds, because the day log itself is
    // incomplete.
    FExitCode = 1;
    try {
        say(QStringLiteral("the unsaved lines are in %1").arg(FCore->writeRescue()));
    } catch (const EError &e) {
        say(QStringLiteral("the unsaved lines could not be rescued: %1").arg(e.message()));
    }
    return FExitCode;
}

bool THeadlessApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const EError &e) {
        std::fprintf(stderr, "Cardwyn: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Cardwyn: %s\n", e.what());
    }
    // The event counts as not handled. Exceptions of other types still pass through.
    return false;
}

} // namespace Cardwyn
