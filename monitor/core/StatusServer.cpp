#include "StatusServer.h"

#include "DayCount.h"
#include "EventReport.h"
#include "LineServer.h"
#include "StatusBoard.h"
#include "StatusPage.h"

#include "StatusConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <memory>

namespace Cardwyn {

namespace {
// Called in the server's thread: the board's last published facts, unless the monitor has
// published none for FactsTimeoutMs (it is stuck), so a request never waits on it.
std::shared_ptr<const TStatusFacts> currentFacts(const TStatusBoard &board) {
    const TStatusSnapshot::TRead read = board.snapshot().latest();
    return read.ageMs <= TStatusServer::FactsTimeoutMs ? read.facts : nullptr;
}

QByteArray answer(const THttpRequestHead &request, int status, const QByteArray &body,
                  const QByteArray &type) {
    QByteArray head = TStatusConnection::statusLine(status) + "Content-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      // Always the state of now: no cache in between keeps an old one.
                      "\r\nCache-Control: no-store\r\n";
    if (request.closeAfter())
        head += "Connection: close\r\n";
    // HEAD: the headers of GET without the body.
    return head + "\r\n" + (request.head() ? QByteArray() : body);
}
} // namespace

// The server proper, made and run in the status server's thread. Each peer goes through a
// TStatusConnection, which hands over only complete heads within bounds. When all places are
// taken, a newcomer waits (its descriptor only, nothing read) until one frees; a connection
// that has gone StallMs without an answer gives its place to a waiting one, so peers that hold
// places without finishing requests, or without reading, cannot lock the page out.
class TStatusHttp : public QTcpServer {
public:
    static constexpr int RejectNoteIntervalMs = 60000;

    TStatusHttp(TStatusBoard &board, const TStatusLimits &limits, std::FILE *report, QObject *parent)
        : QTcpServer(parent), FBoard(board), FLimits(limits), FReport(report), FStallCheck(new QTimer(this)) {
        FStallCheck->setInterval(qMax(10, FLimits.stallMs / 4));
        connect(FStallCheck, &QTimer::timeout, this, &TStatusHttp::serveWaiting);
    }

    std::atomic<int> open = 0;
    std::atomic<quint64> refused = 0;
    std::atomic<quint64> requests = 0;
    std::atomic<quint64> rejected = 0;

    bool listenOn(const QString &addressPort, QString *error) {
        QString why;
        const auto where = TLineServer::parseListenAddress(addressPort, &why);
        if (where && listen(where->address, where->port))
            return true;
        *error = QStringLiteral("Cannot serve HTTP on %1: %2").arg(addressPort, where ? errorString() : why);
        return false;
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        if (FWaiting.size() >= TStatusServer::MaxWaiting) {
            // The longest waiting goes: it has the least chance still to be wanted.
            ++refused;
            closeDescriptor(FWaiting.takeFirst().descriptor);
        }
        FWaiting.append({descriptor, QDeadlineTimer::current().deadline()});
        serveWaiting();
    }

private:
    // Counted each; said on the report stream at the first and then at most once a minute, so
    // a peer that sends garbage cannot fill the journal.
    void noteRejected(int status) {
        const quint64 count = ++rejected;
        if (!FReport || (FLastNote.isValid() && FLastNote.elapsed() < RejectNoteIntervalMs))
            return;
        FLastNote.start();
        EventReport::say(FReport, EventReport::TPriority::Notice,
                         QStringLiteral("status server: %1 requests refused for their form or size so far "
                                        "(the last with %2); each such peer is answered and closed")
                             .arg(count)
                             .arg(status));
    }

    static void closeDescriptor(qintptr descriptor) {
        QTcpSocket socket;
        if (socket.setSocketDescriptor(descriptor))
            socket.abort();
    }

    // Gives free places, and places of stalled connections, to those waiting, in order.
    void serveWaiting() {
        while (!FWaiting.isEmpty()) {
            if (FConnections.size() >= TStatusServer::MaxConnections && !dropStalled())
                break;
            serve(FWaiting.takeFirst().descriptor);
        }
        if (FWaiting.isEmpty())
            FStallCheck->stop();
        else if (!FStallCheck->isActive())
            FStallCheck->start();
    }

    // Closes the connection longest without an answer, if that is StallMs or more; or, once
    // the first in line has waited StallMs, the one that has held its place longest, so peers
    // that keep the server answering (pipelined requests, never read) cannot lock it out
    // either: on a slow machine their answers take long to fill what the system buffers.
    bool dropStalled() {
        auto oldest = std::min_element(FConnections.begin(), FConnections.end(),
                                       [](const TStatusConnection *a, const TStatusConnection *b) {
                                           return a->lastProgress() < b->lastProgress();
                                       });
        if (oldest == FConnections.end())
            return false;
        const qint64 now = QDeadlineTimer::current().deadline();
        if (now - (*oldest)->lastProgress() < FLimits.stallMs) {
            if (FWaiting.isEmpty() || now - FWaiting.first().since < FLimits.stallMs)
                return false;
            oldest = std::min_element(FConnections.begin(), FConnections.end(),
                                      [](const TStatusConnection *a, const TStatusConnection *b) {
                                          return a->heldSince() < b->heldSince();
                                      });
        }
        ++refused;
        TStatusConnection *out = *oldest;
        FConnections.erase(oldest);
        open = int(FConnections.size());
        out->disconnect(this);
        out->drop();
        return true;
    }

    void serve(qintptr descriptor) {
        auto *socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto *connection = new TStatusConnection(
            socket, FLimits, [this](const THttpRequestHead &head) { return answerTo(head); }, this);
        FConnections.push_back(connection);
        open = int(FConnections.size());
        connect(connection, &TStatusConnection::OnRejected, this, &TStatusHttp::noteRejected);
        // Looked at after each answer too: a thread that is kept answering gets to its stall
        // check late.
        connect(connection, &TStatusConnection::OnAnswered, this, [this] {
            if (!FWaiting.isEmpty())
                serveWaiting();
        });
        connect(connection, &TStatusConnection::OnClosed, this, [this, connection] {
            FConnections.removeOne(connection);
            open = int(FConnections.size());
            serveWaiting();
        });
        // Its request may be there already: read now, not when the thread's event loop comes
        // to the socket, which a thread kept answering others reaches late.
        QMetaObject::invokeMethod(
            connection, [socket] { socket->waitForReadyRead(0); }, Qt::QueuedConnection);
    }

    QByteArray answerTo(const THttpRequestHead &request) {
        ++requests;
        const QByteArray &path = request.path();
        const bool known = path == "/metrics" || path == "/status.json" || path == "/";
        if (!known)
            return answer(request, 404, "Not found\n", "text/plain; charset=utf-8");
        if (request.method() != "GET" && request.method() != "HEAD")
            return TStatusConnection::plainAnswer(405, "Only GET and HEAD\n", request.closeAfter(),
                                                  "GET, HEAD");
        // Nothing here takes a body; it is not read, and the connection ends after this.
        if (request.body())
            return TStatusConnection::plainAnswer(413, "No request here takes a body\n", true);
        if (path == "/")
            return answer(request, 200, statusPageHtml(), "text/html; charset=utf-8");
        const std::shared_ptr<const TStatusFacts> facts = currentFacts(FBoard);
        if (!facts)
            return answer(request, 503, "The monitor did not answer in time\n", "text/plain; charset=utf-8");
        // The bodies are made once per published state: a peer that pipelines many requests
        // costs one rendering, not one each.
        if (FSnapshot.facts != facts)
            FSnapshot = TSnapshot{facts, QByteArray(), QByteArray()};
        if (path == "/metrics") {
            if (FSnapshot.metrics.isEmpty())
                FSnapshot.metrics = metricsText(*FSnapshot.facts);
            return answer(request, 200, FSnapshot.metrics, "text/plain; version=0.0.4; charset=utf-8");
        }
        if (FSnapshot.json.isEmpty())
            FSnapshot.json = QJsonDocument(statusJson(*FSnapshot.facts)).toJson(QJsonDocument::Compact);
        return answer(request, 200, FSnapshot.json, "application/json");
    }

    TStatusBoard &FBoard;
    TStatusLimits FLimits;
    std::FILE *FReport;
    QElapsedTimer FLastNote;
    QTimer *FStallCheck;
    struct TSnapshot {
        std::shared_ptr<const TStatusFacts> facts; // the board's state the bodies were made from
        QByteArray metrics;                        // made once asked for
        QByteArray json;
    };
    TSnapshot FSnapshot;
    struct TWaiting {
        qintptr descriptor;
        qint64 since; // monotonic milliseconds
    };
    QList<TStatusConnection *> FConnections;
    QList<TWaiting> FWaiting;
};

TStatusServer::TStatusServer(TStatusBoard &board, QObject *parent) : QObject(parent), FBoard(board) {
    FThread.setObjectName(QStringLiteral("status server"));
    board.startPublishing();
}

TStatusServer::~TStatusServer() {
    if (!FThread.isRunning())
        return;
    // Queued behind the request being answered: what it wrote leaves before the sockets close.
    QMetaObject::invokeMethod(
        FHttp,
        [http = FHttp] {
            for (QTcpSocket *socket : http->findChildren<QTcpSocket *>())
                socket->flush();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    FThread.wait();
}

bool TStatusServer::listen(const QString &addressPort, QString *error) {
    // Everything of the server is made, used and deleted in its own thread. A listen that
    // failed (the address was busy) may be tried again; one that worked is the only one.
    if (!FHttp) {
        auto *home = new QObject;
        home->moveToThread(&FThread);
        connect(&FThread, &QThread::finished, home, &QObject::deleteLater);
        FThread.start();
        QMetaObject::invokeMethod(
            home, [&] { FHttp = new TStatusHttp(FBoard, FLimits, FReport, home); },
            Qt::BlockingQueuedConnection);
    }
    bool listening = false;
    QString why;
    QMetaObject::invokeMethod(
        FHttp,
        [&] {
            if (FHttp->isListening()) {
                why = QStringLiteral("Cannot serve HTTP on %1: already serving").arg(addressPort);
                return;
            }
            listening = FHttp->listenOn(addressPort, &why);
            FAddress = FHttp->serverAddress();
            FPort = FHttp->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening && error)
        *error = why;
    return listening;
}

int TStatusServer::connections() const {
    return FHttp ? FHttp->open.load() : 0;
}

quint64 TStatusServer::refused() const {
    return FHttp ? FHttp->refused.load() : 0;
}

quint64 TStatusServer::requests() const {
    return FHttp ? FHttp->requests.load() : 0;
}

quint64 TStatusServer::rejected() const {
    return FHttp ? FHttp->rejected.load() : 0;
}

bool startStatusServer(TStatusServer &server, const QString &addressPort, std::FILE *report, QString *error) {
    // For tests only: a shorter header deadline, so a suite need not wait out the real one.
    if (const int deadlineMs = qEnvironmentVariableIntValue("CARDWYN_TEST_HTTP_HEADER_DEADLINE_MS");
        deadlineMs > 0) {
        TStatusLimits limits;
        limits.headerDeadlineMs = deadlineMs;
        server.setLimits(limits);
    }
    server.setReport(report);
    if (!server.listen(addressPort, error))
        return false;
    if (report)
        EventReport::say(
            report, EventReport::TPriority::Info,
            QStringLiteral("status page on http://%1:%2/ (unauthenticated)")
                .arg(server.serverAddress().protocol() == QAbstractSocket::IPv6Protocol
                         ? QLatin1Char('[') + server.serverAddress().toString() + QLatin1Char(']')
                         : server.serverAddress().toString())
                .arg(server.serverPort()));
    return true;
}

} // namespace Cardwyn
