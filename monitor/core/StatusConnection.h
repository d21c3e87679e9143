#pragma once
// One peer of the status server, read under bounds before anything answers it: the head of
// each request through THttpRequestHead, a deadline for a head to be complete, no body ever
// read, and no more requests taken while the peer leaves earlier answers unread. Lives in the
// status server's thread.
#include "HttpRequestHead.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QTcpSocket;
class QTimer;

namespace Cardwyn {

struct TStatusLimits {
    // A request whose head is not complete this long after its first byte is closed.
    int headerDeadlineMs = 5000;
    // A connection this long without an answer gives its place to one that waits.
    int stallMs = 1000;
    // A connection with nothing read nor written this long is closed.
    int idleTimeoutMs = 10000;
    // Answers not yet taken by the peer, above which its next request waits.
    qint64 maxUnreadBytes = 64 * 1024;
    // What the socket itself buffers of a peer's bytes before the system holds the rest back.
    qint64 readBufferBytes = 16 * 1024;
};

class TStatusConnection : public QObject {
    Q_OBJECT
public:
    // The whole answer (status line, headers and body) to a complete, accepted head.
    using TAnswer = std::function<QByteArray(const THttpRequestHead &)>;

    TStatusConnection(QTcpSocket *socket, const TStatusLimits &limits, TAnswer answer, QObject *parent);

    // Answers given before the others (and the server's own timers) get a turn: a peer that
    // pipelines many requests is answered a few at a time.
    static constexpr int AnswersPerTurn = 4;

    // Monotonic milliseconds of the last answer (or of the connection): the oldest, once
    // stalled, is closed first when a newcomer needs its place.
    qint64 lastProgress() const { return FLastProgress; }
    // Monotonic milliseconds of the connection's start.
    qint64 heldSince() const { return FHeldSince; }
    void drop();

    // An answer the server gives on its own, for a head it does not take.
    static QByteArray plainAnswer(int status, const QByteArray &text, bool close,
                                  const QByteArray &allow = QByteArray());
    static QByteArray statusLine(int status);

Q_SIGNALS:
    void OnRejected(int status);
    void OnAnswered();
    void OnClosed();

private:
    void pump();
    void close();

    QTcpSocket *FSocket;
    TStatusLimits FLimits;
    TAnswer FAnswer;
    THttpRequestHead FHead;
    QByteArray FInput;
    QTimer *FHeaderDeadline;
    QTimer *FIdle;
    qint64 FHeldSince = 0;
    qint64 FLastProgress = 0;
    bool FClosing = false;
    bool FPumping = false;
};

} // namespace Cardwyn
