#pragma once
// A raw TCP connection as a byte stream ("tcp://HOST:PORT": a serial device server, ser2net
// in raw mode): the host looked up and connected within the connect timeout, a bounded read
// buffer, lines out as written, a dead peer noticed while the receiver is quiet.
#include "ByteStreamDriver.h"

#include <QTcpSocket>

class TNetworkDriver : public TByteStreamDriver {
    Q_OBJECT
public:
    // Bytes read ahead of the port's reader at most: a few times the longest line the
    // packetiser keeps.
    static constexpr qint64 ReadBufferSize = 256 * 1024;

    explicit TNetworkDriver(QObject *parent = nullptr);
    ~TNetworkDriver() override;

    bool open(const TStreamSettings &settings, QString &reason, bool &permissionDenied) override;
    void close() override;
    bool isOpen() const override { return FOpen; }
    bool queue(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override { return FSocket.bytesToWrite(); }
    bool waitWritten(int ms) override;
    bool dropQueued() override;
    QString errorString() const override { return FSocket.errorString(); }
    QByteArray readAll() override;

private:
    void gone();

    QTcpSocket FSocket;
    bool FOpen = false;
};
