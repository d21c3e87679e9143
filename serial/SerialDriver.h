#pragma once
// A serial device as a byte stream, over QSerialPort: DTR as set, RTS held low unless the
// handshake is Hardware, and a device that goes away (unplugged, the far end of a virtual
// cable closed) closed and said.
#include "ByteStreamDriver.h"

#include <QSerialPort>

class TSerialDriver : public TByteStreamDriver {
    Q_OBJECT
public:
    explicit TSerialDriver(QObject *parent = nullptr);
    ~TSerialDriver() override;

    bool open(const TStreamSettings &settings, QString &reason, bool &permissionDenied) override;
    void close() override;
    bool isOpen() const override { return FSerial.isOpen(); }
    void apply(const TStreamSettings &settings) override;
    bool queue(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override { return FSerial.bytesToWrite(); }
    bool waitWritten(int ms) override;
    bool dropQueued() override;
    QString errorString() const override { return FSerial.errorString(); }
    QByteArray readAll() override { return FSerial.readAll(); }

private:
    void handleError(QSerialPort::SerialPortError error);
    static bool deviceGone(QSerialPort::SerialPortError error);
    void applyRts(TFlowControl flow);

    QSerialPort FSerial;
};
