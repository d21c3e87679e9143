#pragma once
// What TComPort needs of a transport: a byte stream that opens with the port's settings,
// queues bytes and waits for them to leave, hands over what has come, and says when it ended
// by itself. One drives a serial device, one a raw TCP connection; TComPort keeps the
// settings, the errors, the write-with-stall loop and the read path above them.
#include "ComSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The settings a stream opens with (a network stream keeps them but applies none).
struct TStreamSettings {
    QString port;
    qint32 baudRate = 9600;
    TDataBits dataBits = TDataBits::db8;
    TStopBits stopBits = TStopBits::sb1;
    TParity parity = TParity::None;
    TFlowControl flowControl = TFlowControl::None;
    bool dtr = true;
    int connectTimeoutMs = 3000;
};

class TByteStreamDriver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens; false with the system's reason in `reason` (and `permissionDenied` when the
    // user lacks the rights to the device).
    virtual bool open(const TStreamSettings &settings, QString &reason, bool &permissionDenied) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Settings changed while open.
    virtual void apply(const TStreamSettings &settings) { Q_UNUSED(settings); }

    // Queues the bytes for writing; false when they cannot all be queued.
    virtual bool queue(const QByteArray &bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    // Waits up to `ms` for queued bytes to leave; false when the stream failed.
    virtual bool waitWritten(int ms) = 0;
    // After a failed write: drops what is queued, so no torn text goes out later. True when
    // the stream had to be given up with it (bytes queued on a connection cannot be taken
    // back); it is then closed, and errorString() says why.
    virtual bool dropQueued() = 0;
    virtual QString errorString() const = 0;

    // What has come so far.
    virtual QByteArray readAll() = 0;

Q_SIGNALS:
    // Bytes have come.
    void OnReadyRead();
    // The stream ended by itself (the device went away, the peer closed) and is closed now;
    // the bytes that came before were offered first.
    void OnGone(const QString &reason);
};
