#include "SerialDriver.h"

#include "PortRefusal.h"

namespace {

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

} // namespace

TSerialDriver::TSerialDriver(QObject *parent) : TByteStreamDriver(parent) {
    connect(&FSerial, &QSerialPort::readyRead, this, &TSerialDriver::OnReadyRead);
    connect(&FSerial, &QSerialPort::errorOccurred, this, &TSerialDriver::handleError);
}

TSerialDriver::~TSerialDriver() {
    FSerial.disconnect(this);
    if (FSerial.isOpen())
        FSerial.close();
}

void TSerialDriver::apply(const TStreamSettings &settings) {
    FSerial.setPortName(settings.port);
    FSerial.setBaudRate(settings.baudRate);
    FSerial.setDataBits(toQt(settings.dataBits));
    FSerial.setStopBits(toQt(settings.stopBits));
    FSerial.setParity(toQt(settings.parity));
    FSerial.setFlowControl(toQt(settings.flowControl));
    if (FSerial.isOpen()) {
        FSerial.setDataTerminalReady(settings.dtr);
        applyRts(settings.flowControl);
        FSerial.clearError();
    }
}

void TSerialDriver::applyRts(TFlowControl flow) {
    // Without the RTS handshake the RTS line is held low (the system raises it on open).
    if (flow != TFlowControl::Hardware)
        FSerial.setRequestToSend(false);
}

bool TSerialDriver::open(const TStreamSettings &settings, QString &reason, bool &permissionDenied) {
    apply(settings);
    if (settings.port.trimmed().isEmpty()) {
        reason = QStringLiteral("No port name");
        return false;
    }
    if (!FSerial.open(QIODevice::ReadWrite)) {
        reason = FSerial.errorString();
        permissionDenied = false;
        // The component says "permission" both for missing rights and for a device that
        // another program holds (busy, or its lock file taken).
        if (FSerial.error() == QSerialPort::PermissionError) {
            const QString name = FSerial.portName();
            const TPortRefusal why = explainPortRefusal(
                name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name, reason);
            reason = why.reason;
            permissionDenied = why.permission;
        }
        return false;
    }
    // Some devices (pseudo-terminals) have no modem lines; the port works all the same.
    FSerial.setDataTerminalReady(settings.dtr);
    applyRts(settings.flowControl);
    FSerial.clearError();
    return true;
}

void TSerialDriver::close() {
    FSerial.close();
}

bool TSerialDriver::queue(const QByteArray &bytes) {
    return FSerial.write(bytes) == bytes.size();
}

bool TSerialDriver::waitWritten(int ms) {
    FSerial.waitForBytesWritten(ms);
    const auto error = FSerial.error();
    if (!FSerial.isOpen() || deviceGone(error) || error == QSerialPort::WriteError)
        return false;
    if (error == QSerialPort::TimeoutError)
        FSerial.clearError();
    return true;
}

bool TSerialDriver::dropQueued() {
    // Bytes left behind would go out later as a torn piece of text.
    if (FSerial.isOpen())
        FSerial.clear(QSerialPort::Output);
    return false;
}

void TSerialDriver::handleError(QSerialPort::SerialPortError error) {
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
                const QString reason = FSerial.errorString();
                FSerial.close();
                Q_EMIT OnGone(reason);
            }
        },
        Qt::QueuedConnection);
}

bool TSerialDriver::deviceGone(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
}
