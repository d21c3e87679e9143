// The core's serial link: port settings at start, Run / Stop, Setup, the silence watchdog,
// the retries of a port that failed, and closing the port before the last write.
#include "MonitorCore.h"

#include "ComDataPacket.h"
#include "ComPort.h"
#include "DayCount.h"
#include "Errors.h"
#include "NetworkPortName.h"
#include "PortFailure.h"
#include "RegistryAccess.h"
#include "RegistryVariables.h"
#include "Timer.h"

#include <QDateTime>

namespace Cardwyn {

namespace {
// Port settings stored under the fixed path: the program has run here before.
bool portSettingsStored(const TComPort &port) {
    const auto rootPath = Registry::parseRootPath(TMonitorCore::ComPortRegistryPath);
    if (!rootPath)
        return false;
    const auto key =
        Registry::Key::open(rootPath->root, rootPath->path + QLatin1Char('\\') + port.objectName(), false);
    return key && key->hasValue(QStringLiteral("Port"));
}
} // namespace

std::optional<QString> TMonitorCore::loadOrStoreComPort() {
    // The check box writes its value only at a normal close; stored port settings show a
    // run that ended otherwise (power cut, kill). Either way the settings are the user's
    // own and must not be replaced by the design.
    if (RegistryValueExists(QStringLiteral("LogToDisk")) || portSettingsStored(*ComPort)) {
        try {
            ComPort->LoadSettings(ComPortRegistryPath);
        } catch (const EError &) {
            // What was read before the failure stays applied; the rest keeps the design.
        }
        return std::nullopt;
    }
    try {
        ComPort->StoreSettings(ComPortRegistryPath);
    } catch (const EError &e) {
        return e.message();
    }
    return std::nullopt;
}

void TMonitorCore::storeComPort() {
    const QString port = ComPort->Port();
    if (FOptions.port && port == *FOptions.port) {
        // The run-only port stays out of the stored settings.
        ComPort->setPort(FStoredPort);
        try {
            ComPort->StoreSettings(ComPortRegistryPath);
        } catch (...) {
            ComPort->setPort(port);
            throw;
        }
        ComPort->setPort(port);
        return;
    }
    ComPort->StoreSettings(ComPortRegistryPath);
    FStoredPort = port;
    FOptions.port.reset();
}

std::optional<TMonitorCore::TOpenFailure> TMonitorCore::tryOpen() {
    try {
        ComPort->Open();
    } catch (const EError &e) {
        const TPortFailure why{ComPort->LastError(), ComPort->PermissionDenied()};
        return TOpenFailure{describeOpenFailure(e.message(), why),
                            why.reason.isEmpty() ? QStringLiteral("Unable to open com port") : why.reason};
    }
    afterOpen();
    return std::nullopt;
}

void TMonitorCore::afterOpen() {
    FOpenedSinceRun = true;
    FRetryDelay = 0;
    // A restart's reopen keeps the silence it was made for; any other open waits for its
    // first line, and the watchdog guards that wait too (a wrong baud rate brings no line).
    if (FLink.state != TLinkState::Silent && FLink.state != TLinkState::NothingReceived)
        setLink(TLinkState::Awaiting, UtcNow());
    TimerWatchdog->setEnabled(false);
    TimerWatchdog->setInterval(FSilenceAllowed);
    TimerWatchdog->setEnabled(true);
}

void TMonitorCore::setRunning(bool running) {
    if (FRunning == running)
        return;
    FRunning = running;
    Q_EMIT OnRunningChange(running);
}

bool TMonitorCore::retrying() const {
    return TimerRetry->enabled();
}

void TMonitorCore::start() {
    if (ComPort->Connected() || retrying())
        return;
    FOpenedSinceRun = false;
    FSilenceAllowed = FOptions.timings.watchdog;
    setRunning(true);
    // Nobody pressed anything: a port that is not there yet is waited for, without a box.
    if (const auto failure = tryOpen())
        scheduleRetry(failure->reason);
}

void TMonitorCore::ButtonRunClick() {
    // By the port's actual state, not by FRunning; a port being retried counts as running.
    if (ComPort->Connected() || retrying()) {
        cancelRetry();
        ComPort->Close();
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
    FOpenedSinceRun = false;
    FSilenceAllowed = FOptions.timings.watchdog;
    setRunning(true);
    if (const auto failure = tryOpen()) {
        scheduleRetry(failure->reason);
        throw EError(failure->message);
    }
}

void TMonitorCore::setup(const std::function<bool(TComPort &)> &dialog) {
    const bool wasOpen = ComPort->Connected();
    const bool wasRetrying = retrying();
    cancelRetry();
    // Neither the watchdog nor a retry may touch the port while the dialog shows it.
    struct TInSetup {
        bool &flag;
        explicit TInSetup(bool &f) : flag(f) { flag = true; }
        ~TInSetup() { flag = false; }
    } inSetup(FInSetup);
    ComPort->Close();
    // The dialog always opens on 4800 baud without flow control.
    ComPort->setFlowControl(TFlowControl::None);
    ComPort->setBaudRate(TBaudRate::br4800);
    dialog(*ComPort);
    storeComPort(); // also after Cancel
    FInSetup = false;
    if (wasOpen) {
        if (const auto failure = tryOpen()) {
            if (FRunning)
                scheduleRetry(failure->reason);
            throw EError(failure->message);
        }
    } else if (wasRetrying && FRunning) {
        FRetryDelay = 0;
        scheduleRetry(FLink.reason);
    }
}

void TMonitorCore::closePort() {
    cancelRetry();
    ComPort->Close();
}

void TMonitorCore::TimerWatchdogTimer() {
    TimerWatchdog->setEnabled(false); // re-armed only by the next bytes or a reopen
    // A port that is closed (lost, or held by Setup) is not restarted here: the retries or
    // Setup's own reopen look after it.
    const bool restart = FRunning && !FInSetup && ComPort->Connected();
    if (restart) {
        // A line the receiver left unfinished is a line of its own, before the restart.
        ComDataPacket->endUnfinished();
        TimerWatchdog->setEnabled(false);
    }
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
    // The restart: close now, reopen after a pause, without holding the event loop.
    ComPort->Close();
    FRetryIsRestart = true;
    TimerRetry->setEnabled(false);
    TimerRetry->setInterval(FOptions.timings.restartPause);
    TimerRetry->setEnabled(true);
}

void TMonitorCore::TimerRetryTimer() {
    TimerRetry->setEnabled(false);
    const bool restart = FRetryIsRestart;
    FRetryIsRestart = false;
    if (!FRunning || FInSetup || ComPort->Connected())
        return;
    if (!restart)
        countRetry();
    else // a receiver that stays silent is restarted again, later each time
        FSilenceAllowed =
            qMin(FSilenceAllowed * 2, qMax(FOptions.timings.silentMax, FOptions.timings.watchdog));
    if (const auto failure = tryOpen())
        scheduleRetry(failure->reason);
}

void TMonitorCore::portClosedByItself() {
    // The device went away (unplugged adapter, far end of a virtual cable closed).
    if (!FRunning || FInSetup)
        return;
    TimerWatchdog->setEnabled(false);
    saveUnwritten();
    const bool network = isNetworkPortName(ComPort->Port()) && !ComPort->LastError().isEmpty();
    scheduleRetry(network ? ComPort->LastError() : QStringLiteral("the device went away"));
}

void TMonitorCore::scheduleRetry(const QString &reason) {
    // The port itself is the trouble now, whatever silence came before: one that has not
    // opened since Run is waited for, one that had opened is lost (since the first failure).
    FSilenceAllowed = FOptions.timings.watchdog;
    const TLinkState state = FOpenedSinceRun ? TLinkState::PortLost : TLinkState::Waiting;
    const bool same = FLink.state == state && FLink.port == ComPort->Port();
    setLink(state, same ? FLink.since : UtcNow(), reason);
    const TMonitorTimings &t = FOptions.timings;
    FRetryDelay = FRetryDelay == 0 ? t.retryFirst : qMin(FRetryDelay * 2, qMax(t.retryMax, t.retryFirst));
    FRetryIsRestart = false;
    TimerRetry->setEnabled(false);
    TimerRetry->setInterval(FRetryDelay);
    TimerRetry->setEnabled(true);
}

void TMonitorCore::cancelRetry() {
    TimerRetry->setEnabled(false);
    FRetryIsRestart = false;
    FRetryDelay = 0;
}

void TMonitorCore::countRetry() {
    ++FRetryCount;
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
