#include "StatusConnection.h"

#include <QDeadlineTimer>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>

namespace Cardwyn {

namespace {
// What is taken from the socket at once: the head reader keeps at most one line of it.
constexpr qint64 ChunkBytes = 4096;

qint64 monotonicMs() {
    return QDeadlineTimer::current().deadline();
}
} // namespace

QByteArray TStatusConnection::statusLine(int status) {
    const char *text = "Error";
    switch (status) {
    case 200:
        text = "OK";
        break;
    case 400:
        text = "Bad Request";
        break;
    case 404:
        text = "Not Found";
        break;
    case 405:
        text = "Method Not Allowed";
        break;
    case 413:
        text = "Content Too Large";
        break;
    case 414:
        text = "URI Too Long";
        break;
    case 431:
        text = "Request Header Fields Too Large";
        break;
    case 503:
        text = "Service Unavailable";
        break;
    }
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + text + "\r\n";
}

QByteArray TStatusConnection::plainAnswer(int status, const QByteArray &text, bool close,
                                          const QByteArray &allow) {
    QByteArray answer = statusLine(status) + "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(text.size()) + "\r\nCache-Control: no-store\r\n";
    if (!allow.isEmpty())
        answer += "Allow: " + allow + "\r\n";
    if (close)
        answer += "Connection: close\r\n";
    return answer + "\r\n" + text;
}

TStatusConnection::TStatusConnection(QTcpSocket *socket, const TStatusLimits &limits, TAnswer answer,
                                     QObject *parent)
    : QObject(parent), FSocket(socket), FLimits(limits), FAnswer(std::move(answer)),
      FHeaderDeadline(new QTimer(this)), FIdle(new QTimer(this)), FHeldSince(monotonicMs()),
      FLastProgress(FHeldSince) {
    FSocket->setParent(this);
    // Bytes past this stay with the system, and the peer's sending stops there.
    FSocket->setReadBufferSize(FLimits.readBufferBytes);
    FHeaderDeadline->setSingleShot(true);
    FHeaderDeadline->setInterval(FLimits.headerDeadlineMs);
    connect(FHeaderDeadline, &QTimer::timeout, this, &TStatusConnection::drop);
    FIdle->setSingleShot(true);
    FIdle->setInterval(FLimits.idleTimeoutMs);
    connect(FIdle, &QTimer::timeout, this, &TStatusConnection::drop);
    connect(FSocket, &QTcpSocket::readyRead, this, [this] {
        FIdle->start();
        pump();
    });
    connect(FSocket, &QTcpSocket::bytesWritten, this, [this] {
        FIdle->start();
        pump();
    });
    connect(FSocket, &QTcpSocket::disconnected, this, [this] {
        FClosing = true;
        FIdle->stop();
        FHeaderDeadline->stop();
        Q_EMIT OnClosed();
        deleteLater();
    });
    FIdle->start();
    pump();
}

void TStatusConnection::drop() {
    if (FSocket->state() == QAbstractSocket::UnconnectedState)
        return;
    FClosing = true;
    // Nothing more goes out; disconnected() follows and ends this object.
    FSocket->abort();
}

void TStatusConnection::close() {
    FClosing = true;
    FHeaderDeadline->stop();
    // What was written goes out first.
    FSocket->disconnectFromHost();
}

void TStatusConnection::pump() {
    // Writing an answer may signal at once that bytes were written, which comes back here
    // while the head just answered is still held: the pump that runs goes on by itself.
    if (FPumping)
        return;
    const QScopedValueRollback<bool> pumping(FPumping, true);
    int answered = 0;
    while (!FClosing && FSocket->state() == QAbstractSocket::ConnectedState) {
        // The rest after the other peers' turns: one peer's pipeline cannot hold the thread.
        if (answered == AnswersPerTurn) {
            QMetaObject::invokeMethod(this, &TStatusConnection::pump, Qt::QueuedConnection);
            return;
        }
        // A peer that leaves answers unread gets no more until it takes them.
        if (FSocket->bytesToWrite() > FLimits.maxUnreadBytes)
            return;
        if (FInput.isEmpty()) {
            FInput = FSocket->read(ChunkBytes);
            if (FInput.isEmpty())
                return;
        }
        const THttpRequestHead::TState state = FHead.feed(FInput);
        if (FHead.started() && !FHeaderDeadline->isActive() && state == THttpRequestHead::TState::Reading)
            FHeaderDeadline->start();
        if (state == THttpRequestHead::TState::Reading)
            continue;
        FHeaderDeadline->stop();
        if (state == THttpRequestHead::TState::Rejected) {
            Q_EMIT OnRejected(FHead.rejectStatus());
            FSocket->write(plainAnswer(FHead.rejectStatus(), QByteArray(FHead.rejectReason()) + '\n', true));
            FSocket->flush();
            close();
            return;
        }
        FSocket->write(FAnswer(FHead));
        // Out now as far as the system takes it: a peer that half-closed after its request
        // still gets the answer.
        FSocket->flush();
        FLastProgress = monotonicMs();
        ++answered;
        Q_EMIT OnAnswered();
        if (FHead.closeAfter()) {
            close();
            return;
        }
        FHead.reset();
    }
}

} // namespace Cardwyn
