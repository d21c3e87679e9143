#pragma once
// One reader of a shared line stream, on a connected socket of its own: bytes queue for it
// and go out as the connection takes them. What the reader sends is read and thrown away;
// when it closes its sending side (a half-close, as "socat - TCP:host:port </dev/null" does)
// it stays, as it may still read. It ends only when its connection fails (a send or a read
// reports an error); the owner drops it when it falls too far behind.
// The socket is handled directly rather than through QTcpSocket, which ends a connection at
// the first end of input.
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class QSocketNotifier;

class TLineClient : public QObject {
    Q_OBJECT
public:
    // Takes over a connected socket (closed with this object).
    TLineClient(qintptr descriptor, int sendBufferSize, QObject *parent = nullptr);
    ~TLineClient() override;
    TLineClient(const TLineClient &) = delete;
    TLineClient &operator=(const TLineClient &) = delete;

    // "address:port" of the far end ("[v6]:port" for IPv6).
    const QString &peer() const { return FPeer; }
    // Bytes queued that the connection has not taken yet.
    qint64 queued() const { return FQueue.size() - FSent; }
    // The reader closed its sending side; it is still served.
    bool halfClosed() const { return FHalfClosed; }
    bool failed() const { return FFailed; }

    // Queues the bytes and sends what the connection takes now.
    void send(QByteArrayView bytes);

Q_SIGNALS:
    // The connection failed or was reset: nothing more can be sent. Emitted once.
    void OnFailed();

private:
    void readable();
    void flush();
    void fail();

    qintptr FDescriptor;
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
    QString FPeer;
    QByteArray FQueue;
    qsizetype FSent = 0;
    bool FHalfClosed = false;
    bool FFailed = false;
};
