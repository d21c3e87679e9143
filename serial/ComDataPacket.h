#pragma once
// Cuts the bytes a port receives into packets at a stop string (CR LF unless set otherwise)
// and hands each one over, without its stop string, as OnPacket on the owning thread.
// The text before the first stop string counts as a packet; a stop string right after
// another gives an empty packet; a lone CR or LF stays inside a packet; text left unfinished
// when the port closes (closed, lost, a network peer gone) is handed over as a packet of its
// own, counted as cut, and never joined to bytes received after the port opens again. Each packet also goes
// out as the bytes received (OnPacketBytes), for a consumer that must store them unchanged.
#include "ComPort.h"
#include "TextReader.h"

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
    // is at most this long: the last bytes before its stop string. The readers' longest line,
    // so that every line received is one the day log's reader continues.
    static constexpr qsizetype DefaultMaxBufferSize = TextReader::LongestLine;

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
    void clearBuffer() {
        FBuffer.clear();
        FDroppedFromBuffer = 0;
    }

    // Takes received bytes as the port hands them over (also for tests and benchmarks).
    void feed(const QByteArray &bytes);
    // Hands over the unfinished text as a packet of its own, counted as cut (the port does
    // this at every close).
    void endUnfinished();

    // What the buffer bound cost: packets handed over shortened, and the bytes cut from them.
    qint64 packetsCut() const { return FPacketsCut; }
    qint64 bytesDropped() const { return FBytesDropped; }

Q_SIGNALS:
    // The packet decoded in the ANSI code page (decoded only while something listens).
    void OnPacket(const QString &str);
    // The packet as received, without its stop string; sent before OnPacket.
    void OnPacketBytes(const QByteArray &bytes);
    // A packet handed over shortened by the buffer bound (`dropped` bytes of it were lost),
    // or ended without its stop string at a close (`dropped` 0).
    void OnPacketCut(qint64 dropped);

private:
    void deliverPending();

    QPointer<TComPort> FComPort;
    QString FStopString;
    QByteArray FStopBytes;
    qsizetype FMaxBufferSize = DefaultMaxBufferSize;
    QByteArray FBuffer;
    // Bytes cut from the front of the unfinished packet in FBuffer.
    qint64 FDroppedFromBuffer = 0;
    struct TPending {
        QByteArray bytes;
        qint64 dropped;
        bool unfinished = false;
    };
    QList<TPending> FPending;
    bool FDelivering = false;
    qint64 FPacketsCut = 0;
    qint64 FBytesDropped = 0;
};
