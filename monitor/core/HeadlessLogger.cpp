#include "HeadlessLogger.h"

#include "ComPort.h"
#include "Errors.h"
#include "EventReport.h"
#include "RegistryVariables.h"

#include <QDir>
#include <QTimer>

namespace Cardwyn {

THeadlessLogger::THeadlessLogger(TMonitorOptions options, std::FILE *report, QObject *parent)
    : QObject(parent), FCore(new TMonitorCore(std::move(options), this)), FReport(report) {
    // A logger that does not log is no use: the window's "Log to disk" does not apply here.
    FCore->setLogging(true);
    connect(FCore, &TMonitorCore::OnPortOpened, this,
            [this](const QString &port) { say(QStringLiteral("port %1 opened").arg(port)); });
    connect(FCore, &TMonitorCore::OnRetry, this, [this](int count, const QString &reason) {
        say(QStringLiteral("retry %1: %2").arg(count).arg(reason), EventReport::TPriority::Warning);
    });
    connect(FCore, &TMonitorCore::OnLinkStatus, this, &THeadlessLogger::linkStatus);
    connect(FCore, &TMonitorCore::OnDayLogMovedAside, this,
            [this](const QString &text) { say(text, EventReport::TPriority::Warning); });
    connect(FCore, &TMonitorCore::OnLogStatus, this, &THeadlessLogger::logStatus);
    connect(FCore, &TMonitorCore::OnDaySealed, this,
            [this](const TSealHead &head) { say(QStringLiteral("sealed ") + sealedText(head)); });
    connect(FCore, &TMonitorCore::OnSealWarning, this,
            [this](const QString &text) { say(text, EventReport::TPriority::Warning); });
    connect(FCore, &TMonitorCore::OnDayChange, this, [this](const QString &fileName) {
        say(QStringLiteral("new UTC day: day log %1").arg(fileName));
    });
    // Whether and where it logs, once an hour, so a journal shows it without a question.
    FReportTimer = new QTimer(this);
    FReportTimer->setInterval(ReportIntervalMs);
    connect(FReportTimer, &QTimer::timeout, this, &THeadlessLogger::reportLogging);
    connect(FCore, &TMonitorCore::OnLineCut, this, [this](qint64 dropped, qint64 cutSoFar) {
        if (dropped == 0)
            say(QStringLiteral("an unfinished line was logged as it stood when the port closed "
                               "(%1 lines cut so far)")
                    .arg(cutSoFar),
                EventReport::TPriority::Notice);
        else
            say(QStringLiteral("a line without line end was cut: %1 bytes dropped (%2 lines cut so far)")
                    .arg(dropped)
                    .arg(cutSoFar),
                EventReport::TPriority::Warning);
    });
}

void THeadlessLogger::say(const QString &text, EventReport::TPriority priority) {
    EventReport::say(FReport, priority, text);
}

bool THeadlessLogger::start() {
    if (!FCore->dayLog().lockedBy().isEmpty()) {
        FStopped = true; // nothing to write at the end
        say(QStringLiteral("NOT LOGGING: ") + FCore->dayLog().lockedBy(), EventReport::TPriority::Error);
        return false;
    }
    // A folder that cannot be written is said at once, not at the first minute mark.
    if (FCore->dayLog().failing()) {
        say(FCore->dayLog().failure(), EventReport::TPriority::Error);
        FLogFailing = true;
    }
    if (const auto failure = FCore->storeFailure())
        say(*failure, EventReport::TPriority::Warning);
    // What the seal of today's log said when the log was continued, before anyone listened.
    if (!FCore->dayLog().seal().warning().isEmpty())
        say(QStringLiteral("seal of %1: %2")
                .arg(FCore->dayLog().logFileName(), FCore->dayLog().seal().warning()),
            EventReport::TPriority::Warning);
    // The window's "Log to disk" does not stop this run; say so when it is off.
    const auto key = Registry::Key::open(RegistryRootKey, RegistryVariables::settingsKeyPath(), false);
    if (key && key->readNumber(QStringLiteral("LogToDisk")) == 0)
        say(QStringLiteral("\"Log to disk\" is off in the stored settings; the headless monitor logs all "
                           "the same"),
            EventReport::TPriority::Notice);
    reportLogging();
    FReportTimer->start();
    FCore->start();
    return true;
}

void THeadlessLogger::reportLogging() {
    say(loggingReport(FCore->loggingFacts()));
}

void THeadlessLogger::linkStatus(const TLinkStatus &status) {
    // One line when the trouble starts or changes kind; the retries have lines of their own.
    const TLinkState state = status.state;
    if (state != FLastState) {
        if (state == TLinkState::Waiting || state == TLinkState::PortLost ||
            state == TLinkState::NothingReceived)
            say(linkProblemText(status), EventReport::TPriority::Warning);
        else if (state == TLinkState::Receiving)
            say(FTroubled ? QStringLiteral("receiving again") : QStringLiteral("receiving"));
    }
    if (linkQuiet(state))
        FTroubled = true;
    else if (state == TLinkState::Receiving)
        FTroubled = false;
    FLastState = state;
}

void THeadlessLogger::logStatus(const QString &failure) {
    // The last write's failure has a line of its own.
    if (FStopped)
        return;
    if (!failure.isEmpty())
        say(QStringLiteral("day log write failed, lines kept for the next minute mark: %1").arg(failure),
            EventReport::TPriority::Error);
    else if (FLogFailing)
        say(QStringLiteral("day log written again: %1").arg(FCore->dayLog().logFilePath()));
    FLogFailing = !failure.isEmpty();
}

int THeadlessLogger::stop() {
    if (FStopped)
        return FExitCode;
    FStopped = true;
    const TRunEnd end = FCore->endRun();
    switch (end.result) {
    case TRunEnd::TResult::NotLogging:
        // It stopped writing during the run: no "day log written" for what it did not write,
        // and what it could not write goes to a rescue file (or here) rather than nowhere.
        say(QStringLiteral("NOT LOGGING: ") + end.reason, EventReport::TPriority::Error);
        if (end.unsaved > 0)
            rescueUnsaved();
        FCore->closeDayLog();
        FExitCode = 3;
        return FExitCode;
    case TRunEnd::TResult::Written: {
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
    }
    case TRunEnd::TResult::WriteFailed:
        say(QStringLiteral("the last write of the day log failed: %1").arg(end.reason),
            EventReport::TPriority::Error);
        break;
    }
    // Nothing received and nothing left unsaved: no line is lost, so no rescue file and no failure.
    if (end.unsaved == 0) {
        say(QStringLiteral("no line was left unsaved"));
        FExitCode = 0;
        return FExitCode;
    }
    FExitCode = 1;
    rescueUnsaved();
    return FExitCode;
}

void THeadlessLogger::rescueUnsaved() {
    if (const QString path = FCore->rescueUnsaved(FReport); !path.isEmpty())
        say(QStringLiteral("the unsaved lines are in %1").arg(path), EventReport::TPriority::Warning);
}

} // namespace Cardwyn
