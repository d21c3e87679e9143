// The core's serial link: port settings at start, Run / Stop, Setup, the silence watchdog,
// the retries of a port that failed, and closing the port before the last write.
#include "MonitorCore.h"

#include "ComDataPacket.h"
#include "ComPort.h"
#include "DayCount.h"
#include "Errors.h"
#include "Timer.h"

namespace Cardwyn {

std::optional<TOpenFailure> TMonitorCore::tryOpen() {
    if (auto failure = FSession->open())
        return failure;
    afterOpen();
    return std::nullopt;
}

void TMonitorCore::afterOpen() {
    FOpenedSinceRun = true;
    // A restart's reopen keeps the silence it was made for; any other open waits for its
    // first line, and the watchdog guards that wait too (a wrong baud rate brings no line).
    if (FLink.state != TLinkState::Silent && FLink.state != TLinkState::NothingReceived)
        setLink(TLinkState::Awaiting, UtcNow());
    TimerWatchdog->setEnabled(false);
    TimerWatchdog->setInterval(FSilence.current());
    TimerWatchdog->setEnabled(true);
}

void TMonitorCore::setRunning(bool running) {
    if (FRunning == running)
        return;
    FRunning = running;
    Q_EMIT OnRunningChange(running);
}

bool TMonitorCore::retrying() const {
    return FSession->retrying();
}

int TMonitorCore::retryWaitMs() const {
    return FSession->retryWaitMs();
}

std::optional<TOpenFailure> TMonitorCore::run() {
    FOpenedSinceRun = false;
    FLostSince = 0;
    FSilence.reset();
    setRunning(true);
    const auto failure = tryOpen();
    if (failure)
        scheduleRetry(failure->reason);
    return failure;
}

void TMonitorCore::start() {
    if (FSession->isOpen() || retrying())
        return;
    // Nobody pressed anything: a port that is not there yet is waited for, without a box.
    run();
}

void TMonitorCore::ButtonRunClick() {
    // By the port's actual state, not by FRunning; a port being retried counts as running.
    if (FSession->isOpen() || retrying()) {
        FSession->close(); // and no more retries
        setRunning(false);
        // Stopped by a person: no watchdog, the LEDs rest, and the status says so.
        TimerWatchdog->setEnabled(false);
        TimerRX->setEnabled(false);
        if (FReceiveLed) {
            FReceiveLed = false;
            Q_EMIT OnReceiveLed(false);
        }
        if (FWatchdogLed) {
            FWatchdogLed = false;
            Q_EMIT OnWatchdogLed(false);
        }
        setLink(TLinkState::Stopped, UtcNow());
        return;
    }
    if (const auto failure = run())
        throw EError(failure->message);
}

void TMonitorCore::setup(const std::function<bool(TComPort &)> &dialog) {
    const bool wasOpen = FSession->isOpen();
    try {
        // Closes, forces 4800 baud without flow control, runs the dialog, stores (also after
        // Cancel; the run-only port stays out) and reopens the port if it was open. Neither
        // the watchdog nor a retry touches the port while the dialog shows it; held retries
        // go on after it from their first wait.
        FSession->setup(dialog);
    } catch (const EOpenFailure &e) {
        // The reopen failed: the link is still wanted, so it is retried for the reason it failed.
        if (FRunning && !FSession->isOpen())
            scheduleRetry(e.failure().reason);
        throw;
    }
    if (wasOpen)
        afterOpen();
    else if (FSession->retrying())
        showRetrying(FLink.reason); // a restart held by the dialog is a plain retry now
}

void TMonitorCore::closePort() {
    FSession->close();
}

void TMonitorCore::stopTimers() {
    for (TTimer *timer : {TimerFixMode, TimerRX, TimerWatchdog})
        timer->setEnabled(false);
    FSession->cancelRetries();
}

void TMonitorCore::TimerWatchdogTimer() {
    TimerWatchdog->setEnabled(false); // re-armed only by the next bytes or a reopen
    // A port that is closed (lost, or held by Setup) is not restarted here: the retries or
    // Setup's own reopen look after it.
    const bool restart = FRunning && !FSession->inSetup() && FSession->isOpen();
    // A line the receiver left unfinished is a line of its own, before the restart.
    if (restart)
        FPacket->endUnfinished();
    // The receiver fell silent: what it sent goes to the disk now.
    saveUnwritten();
    if (!restart)
        return;
    // Lines came and stopped: silent since the last. None came since the port opened:
    // nothing received since then. Either keeps its time through the restarts.
    if (FLink.state == TLinkState::Receiving)
        setLink(TLinkState::Silent, FLastLineAt);
    else if (FLink.state == TLinkState::Awaiting)
        setLink(TLinkState::NothingReceived, FLink.since);
    else if (FLink.state != TLinkState::Silent && FLink.state != TLinkState::NothingReceived)
        setLink(TLinkState::NothingReceived, UtcNow());
    countRetry();
    // A receiver that stays silent is restarted again, later each time.
    FSilence.next();
    // The restart: close now, reopen after a pause, without holding the event loop.
    FSession->restartAfter(FOptions.timings.restartPause);
}

void TMonitorCore::portClosedByItself(const QString &reason) {
    // The device went away (unplugged adapter, far end of a virtual cable closed).
    if (!FRunning || FSession->inSetup())
        return;
    TimerWatchdog->setEnabled(false);
    saveUnwritten();
    scheduleRetry(reason);
}

void TMonitorCore::scheduleRetry(const QString &reason) {
    showRetrying(reason);
    FSession->retryLater();
}

void TMonitorCore::showRetrying(const QString &reason) {
    // The port itself is the trouble now, whatever silence came before: one that has not
    // opened since Run is waited for, one that had opened is lost (since the first failure).
    FSilence.reset();
    const TLinkState state = FOpenedSinceRun ? TLinkState::PortLost : TLinkState::Waiting;
    const bool samePort = FLink.port == FSession->portName();
    double since = UtcNow();
    if (FLink.state == state && samePort)
        since = FLink.since;
    // Lost again before a byte came since a retry reopened it (a driver whose every wait
    // fails opens fine and is lost at once): the same loss, since its start.
    else if (state == TLinkState::PortLost && samePort && FSession->silentSinceReopen() && FLostSince > 0)
        since = FLostSince;
    if (state == TLinkState::PortLost)
        FLostSince = since;
    setLink(state, since, reason);
}

void TMonitorCore::countRetry() {
    ++FRetryCount;
    FRetryAt = UtcNow();
    FLink.retry = FRetryCount;
    FRetryReason = linkProblemText(FLink);
    if (!FWatchdogLed) {
        FWatchdogLed = true;
        Q_EMIT OnWatchdogLed(true);
    }
    Q_EMIT OnRetry(FRetryCount, FRetryReason);
    emitLink(); // the status counts the retries
}

} // namespace Cardwyn
