#include "ComPort.h"

#include "Errors.h"
#include "NetworkDriver.h"
#include "NetworkPortName.h"
#include "RegistryAccess.h"
#include "SerialDriver.h"

#include <QElapsedTimer>

namespace {

constexpr int WriteWaitStepMs = 100;

std::unique_ptr<Registry::Key> openSettingsKey(const QString &registryPath, const QString &component) {
    const auto rootPath = Registry::parseRootPath(registryPath);
    if (!rootPath)
        return nullptr;
    return Registry::Key::open(rootPath->root, rootPath->path + QLatin1Char('\\') + component, true);
}

} // namespace

TComPort::TComPort(QObject *parent) : TComPort(QString(), parent) {}

TComPort::TComPort(const QString &port, QObject *parent) : QObject(parent), FPort(port) {
    setObjectName(QStringLiteral("ComPort"));
}

TComPort::~TComPort() {
    // No signals to a half-destroyed owner.
    if (FDriver)
        FDriver->disconnect(this);
}

TStreamSettings TComPort::streamSettings() const {
    TStreamSettings s;
    s.port = FPort;
    s.baudRate = effectiveBaudRate();
    s.dataBits = FDataBits;
    s.stopBits = FStopBits;
    s.parity = FParity;
    s.flowControl = FFlowControl;
    s.dtr = FDTR;
    s.connectTimeoutMs = FConnectTimeoutMs;
    return s;
}

void TComPort::applyOpen() {
    if (Connected())
        FDriver->apply(streamSettings());
}

void TComPort::setPort(const QString &port) {
    FPort = port;
}

void TComPort::setBaudRate(TBaudRate rate) {
    FBaudRate = rate;
    applyOpen();
}

void TComPort::setCustomBaudRate(qint32 bitsPerSecond) {
    FCustomBaudRate = bitsPerSecond;
    applyOpen();
}

qint32 TComPort::effectiveBaudRate() const {
    return FBaudRate == TBaudRate::Custom ? FCustomBaudRate : ComSettings::baudRateValue(FBaudRate);
}

void TComPort::setDataBits(TDataBits bits) {
    FDataBits = bits;
    applyOpen();
}

void TComPort::setStopBits(TStopBits bits) {
    FStopBits = bits;
    applyOpen();
}

void TComPort::setParity(TParity parity) {
    FParity = parity;
    applyOpen();
}

void TComPort::setFlowControl(TFlowControl flow) {
    // Custom names no handshake of its own: the one in force stays.
    if (flow == TFlowControl::Custom)
        return;
    FFlowControl = flow;
    applyOpen();
}

void TComPort::setDTR(bool raised) {
    FDTR = raised;
    applyOpen();
}

bool TComPort::Connected() const {
    return FDriver && FDriver->isOpen();
}

void TComPort::Open() {
    if (Connected())
        return;
    FLost = false;
    FLastError.clear();
    FPermissionDenied = false;
    // The name decides the transport at each open. A driver of another kind is let go
    // later: this open may run inside a handler of its signal.
    const bool network = isNetworkPortName(FPort);
    if (!FDriver || network != FNetworkDriver) {
        if (FDriver) {
            FDriver->disconnect(this);
            FDriver.release()->deleteLater();
        }
        if (FDriverFactory)
            FDriver = FDriverFactory(FPort);
        else if (network)
            FDriver = std::make_unique<TNetworkDriver>();
        else
            FDriver = std::make_unique<TSerialDriver>();
        FNetworkDriver = network;
        connect(FDriver.get(), &TByteStreamDriver::OnReadyRead, this, &TComPort::readAvailable);
        connect(FDriver.get(), &TByteStreamDriver::OnGone, this, &TComPort::streamGone);
    }
    QString reason;
    bool permissionDenied = false;
    if (!FDriver->open(streamSettings(), reason, permissionDenied)) {
        FLastError = reason;
        FPermissionDenied = permissionDenied;
        raise(QStringLiteral("Unable to open com port"));
    }
    Q_EMIT OnAfterOpen();
}

void TComPort::Close() {
    FLost = false;
    if (!Connected())
        return;
    FDriver->close();
    Q_EMIT OnAfterClose();
}

void TComPort::Write(const QByteArray &bytes) {
    if (!Connected())
        raise(QStringLiteral("Port not open"));
    if (bytes.isEmpty())
        return;
    auto fail = [this](const QString &description) {
        // What is queued is dropped, so no torn text goes out later; a stream that cannot
        // drop it is given up, as one that went away.
        const QString why = FDriver->errorString();
        if (FDriver->dropQueued()) {
            FLastError = why;
            FLost = true;
            Q_EMIT OnAfterClose();
        }
        raise(description);
    };
    if (!FDriver->queue(bytes))
        fail(QStringLiteral("Unable to write to com port"));
    // One loop for every stream: it returns once the bytes have left, and gives up when the
    // stream fails or gets no byte out for the stall timeout.
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    qint64 left = FDriver->bytesToWrite();
    while (left > 0) {
        if (!FDriver->waitWritten(WriteWaitStepMs))
            fail(QStringLiteral("Unable to write to com port"));
        const qint64 now = FDriver->bytesToWrite();
        if (now < left) {
            left = now;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > FWriteStallMs) {
            fail(QStringLiteral("Write timed out"));
        }
    }
}

void TComPort::readAvailable() {
    // The one read path: whatever the stream has, in order of arrival.
    const QByteArray bytes = FDriver->readAll();
    if (!bytes.isEmpty())
        Q_EMIT OnRxBuf(bytes);
}

void TComPort::streamGone(const QString &reason) {
    // The device went away (unplugged adapter, far end of a virtual cable closed) or the
    // connection broke: the port is closed, as the user would close it.
    FLastError = reason;
    FLost = true;
    Q_EMIT OnAfterClose();
}

void TComPort::raise(const QString &description) const {
    throw EPortError(QStringLiteral("%1 on %2").arg(description, FPort));
}

void TComPort::StoreSettings(const QString &registryPath) {
    const auto key = openSettingsKey(registryPath, objectName());
    bool ok = key != nullptr;
    ok = ok && key->writeText(QStringLiteral("Port"), FPort);
    ok = ok && key->writeText(QStringLiteral("BaudRate"), ComSettings::text(FBaudRate));
    if (FBaudRate == TBaudRate::Custom)
        ok = ok && key->writeNumber(QStringLiteral("CustomBaudRate"), FCustomBaudRate);
    ok = ok && key->writeText(QStringLiteral("StopBits"), ComSettings::text(FStopBits));
    ok = ok && key->writeText(QStringLiteral("DataBits"), ComSettings::text(FDataBits));
    ok = ok && key->writeText(QStringLiteral("Parity"), ComSettings::text(FParity));
    ok = ok && key->writeText(QStringLiteral("FlowControl"), ComSettings::text(FFlowControl));
    if (!ok)
        throw EError(QStringLiteral("COM Port Error: Failed to store settings"));
}

void TComPort::LoadSettings(const QString &registryPath) {
    const auto key = openSettingsKey(registryPath, objectName());
    // Loading, too, leaves the key in place (a first run finds it empty).
    if (!key || !key->flush())
        throw EError(QStringLiteral("COM Port Error: Failed to load settings"));

    // What was read before a failure stays applied; all of it is applied in one step.
    struct Read {
        std::optional<QString> port;
        std::optional<TBaudRate> baud;
        std::optional<qint32> custom;
        std::optional<TStopBits> stop;
        std::optional<TDataBits> data;
        std::optional<TParity> parity;
        std::optional<TFlowControl> flow;
    } read;
    auto apply = [this, &read] {
        if (read.port)
            FPort = *read.port;
        if (read.baud)
            FBaudRate = *read.baud;
        if (read.custom)
            FCustomBaudRate = *read.custom;
        if (read.stop)
            FStopBits = *read.stop;
        if (read.data)
            FDataBits = *read.data;
        if (read.parity)
            FParity = *read.parity;
        if (read.flow && *read.flow != TFlowControl::Custom)
            FFlowControl = *read.flow;
        applyOpen();
    };
    // A missing value reads as empty text; one of another type cannot be read.
    auto text = [&key](const QString &name) -> std::optional<QString> {
        if (!key->hasValue(name))
            return QString();
        return key->readText(name);
    };
    auto stop = [&apply] {
        apply();
        throw EError(QStringLiteral("COM Port Error: Failed to load settings"));
    };

    const auto port = text(QStringLiteral("Port"));
    if (!port)
        stop();
    read.port = *port;

    const auto baud = text(QStringLiteral("BaudRate"));
    if (!baud)
        stop();
    read.baud = ComSettings::baudRateFromText(*baud).value_or(TBaudRate::br9600);
    if (*read.baud == TBaudRate::Custom) {
        const auto custom = key->readNumber(QStringLiteral("CustomBaudRate"));
        if (!custom)
            stop();
        read.custom = *custom;
    }

    const auto stopBits = text(QStringLiteral("StopBits"));
    if (!stopBits)
        stop();
    read.stop = ComSettings::stopBitsFromText(*stopBits).value_or(TStopBits::sb1);

    const auto dataBits = text(QStringLiteral("DataBits"));
    if (!dataBits)
        stop();
    read.data = ComSettings::dataBitsFromText(*dataBits).value_or(TDataBits::db8);

    const auto parity = text(QStringLiteral("Parity"));
    if (!parity)
        stop();
    read.parity = ComSettings::parityFromText(*parity).value_or(TParity::None);

    const auto flow = text(QStringLiteral("FlowControl"));
    if (!flow)
        stop();
    read.flow = ComSettings::flowControlFromText(*flow).value_or(TFlowControl::Custom);

    apply();
}
