#pragma once
// Cuts the bytes a port receives into packets at a stop string (CR LF unless set otherwise)
// and hands each one over, without its stop string, as OnPacket on the owning thread.
// The text before the first stop string counts as a packet; a stop string right after
// another gives an empty packet; a lone CR or LF stays inside a packet; unfinished text is
// kept across closing and reopening the port.
#include "ComPort.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TComDataPacket : public QObject {
    Q_OBJECT
public:
    // Unterminated text kept at most (plus a stop string begun at its end): a real line is
    // a few hundred characters, so anything longer is garbage (wrong baud rate, a stream
    // with no line ends). Beyond it the oldest bytes are dropped, and a packet handed over
    // is at most this long: the last bytes before its stop string.
    static constexpr qsizetype DefaultMaxBufferSize = 64 * 1024;

    explicit TComDataPacket(TComPort *port = nullptr, QObject *parent = nullptr);

    TComPort *ComPort() const { return FComPort; }
    void setComPort(TComPort *port);

    // Encoded in the ANSI code page for matching; empty hands over every received chunk whole.
    QString StopString() const { return FStopString; }
    void setStopString(const QString &stop);

    qsizetype MaxBufferSize() const { return FMaxBufferSize; }
    void setMaxBufferSize(qsizetype bytes);

    // Bytes held that no stop string has ended yet.
    qsizetype bufferedSize() const { return FBuffer.size(); }
    void clearBuffer() { FBuffer.clear(); }

    // Takes received bytes as the port hands them over (also for tests and benchmarks).
    void feed(const QByteArray &bytes);

Q_SIGNALS:
    void OnPacket(const QString &str);

private:
    void deliverPending();

    QPointer<TComPort> FComPort;
    QString FStopString;
    QByteArray FStopBytes;
    qsizetype FMaxBufferSize = DefaultMaxBufferSize;
    QByteArray FBuffer;
    QStringList FPending;
    bool FDelivering = false;
};
