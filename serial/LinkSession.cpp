/*
 * Keeps one port running for its owner: applies the designed or stored settings, opens it, passes
 * its signals on and tries again when told to. A lost port is only reported; reopening begins when
 * the owner calls retryLater() or restartAfter(). Both share a single timer, whose tick reads the
 * flags for wanted retries, a pending restart and a running Setup to decide what to do. Port
 * errors from opening come back as values, while storing, writing and Setup throw.
 */
#include "LinkSession.h"

#include "Errors.h"
#include "NetworkPortName.h"
#include "PortFailure.h"
#include "RegistryAccess.h"
#include "Timer.h"

#include <QScopeGuard>
#include <utility>

TLinkSession::TLinkSession(const TLinkDesign &design, int retryFirstMs, int retryMaxMs, QObject *parent)
    : QObject(parent), FDesign(design), FRetry(retryFirstMs, retryMaxMs) {
    FPort = new TComPort(design.port, this);
    FPort->setBaudRate(design.baudRate);
    FPort->setDataBits(design.dataBits);
    FPort->setStopBits(design.stopBits);
    FPort->setParity(design.parity);
    FPort->setFlowControl(design.flowControl);
    FPort->setDTR(design.dtr);
    if (design.drivers)
        FPort->setDriverFactory(design.drivers);
    FStoredPort = design.port;
    FTimerRetry = new TTimer(retryFirstMs, this);
    connect(FTimerRetry, &TTimer::OnTimer, this, &TLinkSession::TimerRetryTimer);
    connect(FPort, &TComPort::OnRxBuf, this, &TLinkSession::OnBytes);
    connect(FPort, &TComPort::OnRxBuf, this, [this] { FSilentSinceReopen = false; });
    connect(FPort, &TComPort::OnAfterOpen, this, [this] { Q_EMIT OnOpened(FPort->Port()); });
    connect(FPort, &TComPort::OnAfterClose, this, [this] {
        Q_EMIT OnClosed();
        if (!FPort->Lost())
            return;
        // A connection's end has a reason worth reading; a serial device's is an ioctl's.
        const QString reason = FPort->LastError();
        const bool network = isNetworkPortName(FPort->Port()) && !reason.isEmpty();
        Q_EMIT OnLost(network ? reason : QStringLiteral("the device went away"));
    });
}

TLinkSession::~TLinkSession() {
    // No signal may reach a half-destroyed owner.
    disconnect(FPort, nullptr, this, nullptr);
}

bool TLinkSession::settingsStored() const {
    const auto rootPath = Registry::parseRootPath(FDesign.registryPath);
    if (!rootPath)
        return false;
    const auto key =
        Registry::Key::open(rootPath->root, rootPath->path + QLatin1Char('\\') + FPort->objectName(), false);
    return key && key->hasValue(QStringLiteral("Port"));
}

// The stored port name is noted before the run-only port covers it again, because store() needs it
// later to keep that name in the settings.
bool TLinkSession::load() {
    bool ok = true;
    try {
        FPort->LoadSettings(FDesign.registryPath);
    } catch (const EError &) {
        ok = false; // what was read before the failure stays applied; the rest keeps the design
    }
    FStoredPort = FPort->Port();
    if (FRunOnlyPort)
        FPort->setPort(*FRunOnlyPort);
    return ok;
}

std::optional<QString> TLinkSession::loadOrStore(bool stored) {
    if (stored) {
        load();
        return std::nullopt;
    }
    try {
        store();
    } catch (const EError &e) {
        return e.message();
    }
    return std::nullopt;
}

void TLinkSession::setRunOnlyPort(const QString &port) {
    FRunOnlyPort = port;
    FPort->setPort(port);
}

// With COM3 stored and COM7 given for this run, the port is named COM3 just while the settings are
// written; the guard then puts COM7 back, even when storing throws. If Setup chose COM5 instead,
// COM5 is stored and the run-only port is forgotten.
void TLinkSession::store() {
    const QString port = FPort->Port();
    if (!FRunOnlyPort || port != *FRunOnlyPort) {
        // The user's own choice (or no run-only port at all): stored as it stands.
        FPort->StoreSettings(FDesign.registryPath);
        // Reached only when storing succeeded, so a throw leaves the run-only port in force.
        FStoredPort = port;
        FRunOnlyPort.reset();
        return;
    }
    // The run-only port stays out of the stored settings: the stored port stays.
    FPort->setPort(FStoredPort);
    const auto restore = qScopeGuard([this, port] { FPort->setPort(port); });
    FPort->StoreSettings(FDesign.registryPath);
}

std::optional<TOpenFailure> TLinkSession::open() {
    try {
        FPort->Open();
    } catch (const EError &e) {
        const TPortFailure why{FPort->LastError(), FPort->PermissionDenied()};
        const auto *port = dynamic_cast<const EPortError *>(&e);
        return TOpenFailure{describeOpenFailure(e.message(), why),
                            why.reason.isEmpty() ? QStringLiteral("Unable to open com port") : why.reason,
                            describeOpenFailure(port ? port->detail() : e.message(), why)};
    }
    return std::nullopt;
}

void TLinkSession::close() {
    cancelRetries();
    FPort->Close();
}

void TLinkSession::write(const QByteArray &bytes) {
    FPort->Write(bytes);
    // Bytes sent are the port working too (a program that only sends never hears a byte).
    FSilentSinceReopen = false;
}

void TLinkSession::setup(const std::function<bool(TComPort &)> &dialog) {
    const bool wasOpen = FPort->Connected();
    FTimerRetry->setEnabled(false);
    FInSetup = true;
    // Runs on every way out, including a throw from the dialog, the store or the reopen, so the
    // session cannot stay stuck in Setup.
    const auto done = qScopeGuard([this] {
        FInSetup = false;
        // Retries held by the dialog go on, from their first wait: the settings may be new.
        if (FRetryWanted && !FPort->Connected()) {
            // A restart's reopen held by the dialog goes on as an ordinary retry, announced and
            // counted.
            FRestartPending = false;
            FRetry.reset();
            scheduleRetry();
        }
    });
    FPort->Close();
    FPort->setFlowControl(TFlowControl::None);
    FPort->setBaudRate(TBaudRate::br4800);
    dialog(*FPort);
    store();
    if (wasOpen) {
        if (auto failure = open())
            throw EOpenFailure(std::move(*failure));
    }
}

void TLinkSession::retryLater() {
    if (!FRetryWanted) {
        FRetryWanted = true;
        // With a first wait of 1000 ms, a port reopened by the third try (after 1000, 2000 and
        // 4000) and lost without a byte waits 8000 next and counts try 4. Had a byte passed, it
        // would start again at 1000 and try 1.
        if (!std::exchange(FSilentSinceReopen, false)) {
            FRetries = 0;
            FRetry.reset();
        }
    }
    FRestartPending = false;
    if (!FInSetup)
        scheduleRetry();
}

void TLinkSession::restartAfter(int pauseMs) {
    FPort->Close();
    FRetryWanted = true;
    FRestartPending = true;
    FRetries = 0;
    FRetry.reset();
    // The pause is not taken from the growing interval, so if this reopen fails the first retry
    // still waits the shortest time.
    armRetry(pauseMs);
}

void TLinkSession::scheduleRetry() {
    armRetry(FRetry.next());
}

void TLinkSession::armRetry(int waitMs) {
    FRetryWaitMs = waitMs;
    FTimerRetry->setEnabled(false);
    FTimerRetry->setInterval(waitMs);
    FTimerRetry->setEnabled(true);
}

void TLinkSession::cancelRetries() {
    FRetryWanted = false;
    FSilentSinceReopen = false;
    FRestartPending = false;
    FTimerRetry->setEnabled(false);
}

bool TLinkSession::retrying() const {
    return FRetryWanted;
}

void TLinkSession::TimerRetryTimer() {
    FTimerRetry->setEnabled(false);
    if (!FRetryWanted || FInSetup)
        return;
    if (!std::exchange(FRestartPending, false)) {
        ++FRetries;
        Q_EMIT OnRetrying(FRetries);
        if (!FRetryWanted) // ended by whoever heard of it
            return;
    }
    std::optional<TOpenFailure> failure;
    // A port opened by other means during the wait counts as reopened and ends the retries.
    if (!FPort->Connected())
        failure = open();
    if (!failure) {
        FRetryWanted = false;
        FSilentSinceReopen = true;
        Q_EMIT OnReopened(FPort->Port());
        return;
    }
    // Armed before the signal, so the listener is told the wait now running and can still end it
    // with cancelRetries().
    scheduleRetry();
    Q_EMIT OnRetryFailed(*failure, FRetryWaitMs);
}
