#include "ComPort.h"

#include "Errors.h"
#include "NetworkPortName.h"
#include "RegistryAccess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int WriteWaitStepMs = 100;

QSerialPort::DataBits toQt(TDataBits bits) {
    switch (bits) {
    case TDataBits::db5:
        return QSerialPort::Data5;
    case TDataBits::db6:
        return QSerialPort::Data6;
    case TDataBits::db7:
        return QSerialPort::Data7;
    case TDataBits::db8:
        break;
    }
    return QSerialPort::Data8;
}

QSerialPort::StopBits toQt(TStopBits bits) {
    switch (bits) {
    case TStopBits::sb1:
        break;
    case TStopBits::sb1_5:
        return QSerialPort::OneAndHalfStop;
    case TStopBits::sb2:
        return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

QSerialPort::Parity toQt(TParity parity) {
    switch (parity) {
    case TParity::None:
        break;
    case TParity::Odd:
        return QSerialPort::OddParity;
    case TParity::Even:
        return QSerialPort::EvenParity;
    case TParity::Mark:
        return QSerialPort::MarkParity;
    case TParity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl toQt(TFlowControl flow) {
    switch (flow) {
    case TFlowControl::Hardware:
        return QSerialPort::HardwareControl;
    case TFlowControl::Software:
        return QSerialPort::SoftwareControl;
    case TFlowControl::None:
    case TFlowControl::Custom:
        break;
    }
    return QSerialPort::NoFlowControl;
}

// The host's addresses, waiting at most until the deadline. The system's lookup cannot be
// cancelled, so it runs on a thread of its own that is left to finish alone when the
// wait is given up.
std::optional<QList<QHostAddress>> lookUp(const QString &host, QDeadlineTimer deadline, QString &error) {
    QHostAddress literal;
    if (literal.setAddress(host))
        return QList<QHostAddress>{literal};
    struct TLookup {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        QHostInfo info;
    };
    auto lookup = std::make_shared<TLookup>();
    std::thread([lookup, host] {
        QHostInfo info = QHostInfo::fromName(host);
        const std::lock_guard<std::mutex> guard(lookup->lock);
        lookup->info = info;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(lookup->lock);
    if (!lookup->done.wait_for(guard, std::chrono::milliseconds(deadline.remainingTime()),
                               [&lookup] { return lookup->finished; })) {
        error = QStringLiteral("Host lookup timed out");
        return std::nullopt;
    }
    if (lookup->info.error() != QHostInfo::NoError || lookup->info.addresses().isEmpty()) {
        error = lookup->info.errorString();
        return std::nullopt;
    }
    return lookup->info.addresses();
}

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
    connect(&FSerial, &QSerialPort::readyRead, this, &TComPort::readAvailable);
    connect(&FSerial, &QSerialPort::errorOccurred, this, &TComPort::handleError);
    // A peer may send without pause and without line ends: memory stays flat, whatever it
    // sends, because the socket stops reading until this much has been handed over.
    FSocket.setReadBufferSize(NetworkReadBufferSize);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TComPort::readNetwork);
    // Deferred like a vanished serial device: the socket is still inside its own call.
    connect(&FSocket, &QTcpSocket::disconnected, this, &TComPort::networkGone, Qt::QueuedConnection);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TComPort::networkGone, Qt::QueuedConnection);
}

TComPort::~TComPort() {
    // No signals to a half-destroyed owner.
    FSerial.disconnect(this);
    FSocket.disconnect(this);
    if (FSerial.isOpen())
        FSerial.close();
    FSocket.abort();
}

void TComPort::setPort(const QString &port) {
    FPort = port;
}

void TComPort::setBaudRate(TBaudRate rate) {
    FBaudRate = rate;
    if (FSerial.isOpen())
        FSerial.setBaudRate(effectiveBaudRate());
}

void TComPort::setCustomBaudRate(qint32 bitsPerSecond) {
    FCustomBaudRate = bitsPerSecond;
    if (FSerial.isOpen())
        FSerial.setBaudRate(effectiveBaudRate());
}

qint32 TComPort::effectiveBaudRate() const {
    return FBaudRate == TBaudRate::Custom ? FCustomBaudRate : ComSettings::baudRateValue(FBaudRate);
}

void TComPort::setDataBits(TDataBits bits) {
    FDataBits = bits;
    if (FSerial.isOpen())
        FSerial.setDataBits(toQt(bits));
}

void TComPort::setStopBits(TStopBits bits) {
    FStopBits = bits;
    if (FSerial.isOpen())
        FSerial.setStopBits(toQt(bits));
}

void TComPort::setParity(TParity parity) {
    FParity = parity;
    if (FSerial.isOpen())
        FSerial.setParity(toQt(parity));
}

void TComPort::setFlowControl(TFlowControl flow) {
    // Custom names no handshake of its own: the one in force stays.
    if (flow == TFlowControl::Custom)
        return;
    FFlowControl = flow;
    if (FSerial.isOpen()) {
        FSerial.setFlowControl(toQt(flow));
        applyRts();
        FSerial.clearError();
    }
}

void TComPort::applyRts() {
    // Without the RTS handshake the RTS line is held low (the system raises it on open).
    if (FFlowControl != TFlowControl::Hardware)
        FSerial.setRequestToSend(false);
}

void TComPort::setDTR(bool raised) {
    FDTR = raised;
    if (FSerial.isOpen()) {
        FSerial.setDataTerminalReady(raised);
        FSerial.clearError();
    }
}

bool TComPort::Connected() const {
    return FSerial.isOpen() || FNetworkOpen;
}

void TComPort::applySettings() {
    FSerial.setPortName(FPort);
    FSerial.setBaudRate(effectiveBaudRate());
    FSerial.setDataBits(toQt(FDataBits));
    FSerial.setStopBits(toQt(FStopBits));
    FSerial.setParity(toQt(FParity));
    FSerial.setFlowControl(toQt(FFlowControl));
}

void TComPort::Open() {
    if (Connected())
        return;
    FLost = false;
    FLastError.clear();
    FPermissionDenied = false;
    if (isNetworkPortName(FPort)) {
        openNetwork();
        Q_EMIT OnAfterOpen();
        return;
    }
    applySettings();
    if (FPort.trimmed().isEmpty()) {
        FLastError = QStringLiteral("No port name");
        raise(QStringLiteral("Unable to open com port"));
    }
    if (!FSerial.open(QIODevice::ReadWrite)) {
        FLastError = FSerial.errorString();
        FPermissionDenied = FSerial.error() == QSerialPort::PermissionError;
        raise(QStringLiteral("Unable to open com port"));
    }
    // Some devices (pseudo-terminals) have no modem lines; the port works all the same.
    FSerial.setDataTerminalReady(FDTR);
    applyRts();
    FSerial.clearError();
    Q_EMIT OnAfterOpen();
}

void TComPort::Close() {
    FLost = false;
    if (!Connected())
        return;
    if (FNetworkOpen) {
        FNetworkOpen = false;
        FSocket.abort();
    } else {
        FSerial.close();
    }
    Q_EMIT OnAfterClose();
}

void TComPort::Write(const QByteArray &bytes) {
    if (!Connected())
        raise(QStringLiteral("Port not open"));
    if (bytes.isEmpty())
        return;
    if (FNetworkOpen) {
        writeNetwork(bytes);
        return;
    }
    auto fail = [this](const QString &description) {
        // Bytes left behind would go out later as a torn piece of text.
        if (FSerial.isOpen())
            FSerial.clear(QSerialPort::Output);
        raise(description);
    };
    if (FSerial.write(bytes) != bytes.size())
        fail(QStringLiteral("Unable to write to com port"));
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    qint64 left = FSerial.bytesToWrite();
    while (left > 0) {
        FSerial.waitForBytesWritten(WriteWaitStepMs);
        const auto error = FSerial.error();
        if (!FSerial.isOpen() || deviceGone(error) || error == QSerialPort::WriteError)
            fail(QStringLiteral("Unable to write to com port"));
        if (error == QSerialPort::TimeoutError)
            FSerial.clearError();
        const qint64 now = FSerial.bytesToWrite();
        if (now < left) {
            left = now;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > FWriteStallMs) {
            fail(QStringLiteral("Write timed out"));
        }
    }
}

void TComPort::readAvailable() {
    const QByteArray bytes = FSerial.readAll();
    if (!bytes.isEmpty())
        Q_EMIT OnRxBuf(bytes);
}

void TComPort::handleError(QSerialPort::SerialPortError error) {
    // The device went away (unplugged adapter, closed far end of a virtual cable): the port
    // is closed, as the user would close it. A hung-up line reads as end of file, which
    // surfaces as a read error rather than a resource error, and would be reported again
    // and again while the port stays open. Deferred, because the serial object is still
    // inside its own read.
    if (!deviceGone(error))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FSerial.isOpen() && deviceGone(FSerial.error())) {
                FLastError = FSerial.errorString();
                FSerial.close();
                FLost = true;
                Q_EMIT OnAfterClose();
            }
        },
        Qt::QueuedConnection);
}

bool TComPort::deviceGone(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
}

bool TComPort::isNetworkPortName(const QString &port) {
    return ::isNetworkPortName(port);
}

std::optional<TComPort::TNetworkAddress> TComPort::networkAddress(const QString &port) {
    if (!isNetworkPortName(port) || !networkPortNameProblem(port).isEmpty())
        return std::nullopt;
    const QUrl url(port.trimmed(), QUrl::StrictMode);
    const int number = url.port();
    if (!url.isValid() || url.host().isEmpty() || number <= 0 || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return TNetworkAddress{url.host(), quint16(number)};
}

void TComPort::openNetwork() {
    const auto address = networkAddress(FPort);
    if (!address) {
        const QString why = networkPortNameProblem(FPort);
        FLastError = QStringLiteral("Not a network port of the form tcp://HOST:PORT") +
                     (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        raise(QStringLiteral("Unable to open com port"));
    }
    const QDeadlineTimer deadline(FConnectTimeoutMs);
    const auto hosts = lookUp(address->host, deadline, FLastError);
    if (!hosts)
        raise(QStringLiteral("Unable to open com port"));
    // Each address the name has, in the system's order, within the one time limit.
    for (const QHostAddress &host : *hosts) {
        FSocket.abort();
        FSocket.connectToHost(host, address->port);
        if (FSocket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // Lines go out as written; a dead peer is noticed even while the receiver is quiet.
            FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            FSocket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            FNetworkOpen = true;
            return;
        }
        FLastError = FSocket.error() == QAbstractSocket::SocketTimeoutError
                         ? QStringLiteral("Connection timed out")
                         : FSocket.errorString();
        if (deadline.hasExpired())
            break;
    }
    FSocket.abort();
    raise(QStringLiteral("Unable to open com port"));
}

void TComPort::readNetwork() {
    if (!FNetworkOpen)
        return;
    const QByteArray bytes = FSocket.readAll();
    if (!bytes.isEmpty())
        Q_EMIT OnRxBuf(bytes);
}

void TComPort::networkGone() {
    // The far end closed or the connection broke: the port is closed as a vanished device
    // is, after handing over what arrived before the end.
    if (!FNetworkOpen || FSocket.state() == QAbstractSocket::ConnectedState)
        return;
    readNetwork();
    FLastError = FSocket.error() == QAbstractSocket::UnknownSocketError
                     ? QStringLiteral("The remote host closed the connection")
                     : FSocket.errorString();
    FNetworkOpen = false;
    FSocket.abort();
    FLost = true;
    Q_EMIT OnAfterClose();
}

void TComPort::writeNetwork(const QByteArray &bytes) {
    // Bytes still queued cannot be taken back from a connection; one that cannot take a
    // write is given up, so no later write goes out behind a torn piece of text.
    auto fail = [this](const QString &description) {
        FLastError = FSocket.errorString();
        FNetworkOpen = false;
        FSocket.abort();
        FLost = true;
        Q_EMIT OnAfterClose();
        raise(description);
    };
    if (FSocket.write(bytes) != bytes.size())
        fail(QStringLiteral("Unable to write to com port"));
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    qint64 left = FSocket.bytesToWrite();
    while (left > 0) {
        FSocket.waitForBytesWritten(WriteWaitStepMs);
        if (FSocket.state() != QAbstractSocket::ConnectedState)
            fail(QStringLiteral("Unable to write to com port"));
        const qint64 now = FSocket.bytesToWrite();
        if (now < left) {
            left = now;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > FWriteStallMs) {
            fail(QStringLiteral("Write timed out"));
        }
    }
}

void TComPort::raise(const QString &description) const {
    throw EError(QStringLiteral("COM Port Error: %1 on %2").arg(description, FPort));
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
        const bool wasOpen = FSerial.isOpen();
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
        if (wasOpen) {
            applySettings();
            FSerial.clearError();
        }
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
