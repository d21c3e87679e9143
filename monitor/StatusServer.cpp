#include "StatusServer.h"

#include "DayCount.h"
#include "EventReport.h"
#include "LineServer.h"
#include "StatusBoard.h"
#include "StatusPage.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace Cardwyn {

// Accepts a connection only while fewer than MaxConnections are open, and closes a
// connection that stays idle.
class TStatusListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::atomic<int> open = 0;
    std::atomic<quint64> refused = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (open >= TStatusServer::MaxConnections) {
            ++refused;
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++open;
        connect(socket, &QObject::destroyed, this, [this] { --open; });
        // The HTTP server deletes the socket once it is disconnected.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(TStatusServer::IdleTimeoutMs);
        connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
        connect(socket, &QTcpSocket::readyRead, idle, qOverload<>(&QTimer::start));
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        idle->start();
        addPendingConnection(socket);
    }
};

namespace {
using TStatus = QHttpServerResponder::StatusCode;

void respond(QHttpServerResponder &&responder, const QHttpServerRequest &request, const QByteArray &body,
             const QByteArray &type, TStatus status = TStatus::Ok, const QByteArray &allow = QByteArray()) {
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // Always the state of now: no cache in between keeps an old one.
    responder.writeHeader("Cache-Control", "no-store");
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    // HEAD: the headers of GET without the body.
    responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray() : body);
}

// Called in the server's thread: the board's facts, copied in the monitor's thread when its
// event loop comes to it. None when the monitor does not get to it in time (it is stopping,
// or stuck), so a request never hangs on it.
std::optional<TStatusFacts> fetchFacts(TStatusBoard &board) {
    struct TSlot {
        QSemaphore ready;
        TStatusFacts facts;
    };
    // Shared: a request that gave up leaves the slot to the late copy.
    auto slot = std::make_shared<TSlot>();
    QMetaObject::invokeMethod(
        &board,
        [slot, &board] {
            slot->facts = board.facts(UtcNow());
            slot->ready.release();
        },
        Qt::QueuedConnection);
    if (!slot->ready.tryAcquire(1, TStatusServer::FactsTimeoutMs))
        return std::nullopt;
    return std::move(slot->facts);
}
} // namespace

// The HTTP server proper, created and run in the status server's thread.
class TStatusHttp : public QAbstractHttpServer {
public:
    TStatusHttp(TStatusBoard &board, QObject *parent)
        : QAbstractHttpServer(parent), FBoard(board), FListener(new TStatusListener(this)) {}

    TStatusListener &listener() { return *FListener; }
    std::atomic<quint64> requests = 0;

    bool listenOn(const QString &addressPort, QString *error) {
        QString why;
        const auto where = TLineServer::parseListenAddress(addressPort, &why);
        if (where && FListener->listen(where->address, where->port)) {
            bind(FListener);
            return true;
        }
        *error = QStringLiteral("Cannot serve HTTP on %1: %2")
                     .arg(addressPort, where ? FListener->errorString() : why);
        return false;
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        ++requests;
        const QString path = request.url().path();
        const bool known = path == QLatin1String("/metrics") || path == QLatin1String("/status.json") ||
                           path == QLatin1String("/");
        if (!known) {
            missingHandler(request, socket);
            return true;
        }
        const auto method = request.method();
        if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
            respond(makeResponder(request, socket), request, "Only GET and HEAD\n",
                    "text/plain; charset=utf-8", TStatus::MethodNotAllowed, "GET, HEAD");
            return true;
        }
        if (path == QLatin1String("/")) {
            respond(makeResponder(request, socket), request, statusPageHtml(), "text/html; charset=utf-8");
            return true;
        }
        const std::optional<TStatusFacts> facts = fetchFacts(FBoard);
        if (!facts)
            respond(makeResponder(request, socket), request, "The monitor did not answer in time\n",
                    "text/plain; charset=utf-8", TStatus::ServiceUnavailable);
        else if (path == QLatin1String("/metrics"))
            respond(makeResponder(request, socket), request, metricsText(*facts),
                    "text/plain; version=0.0.4; charset=utf-8");
        else
            respond(makeResponder(request, socket), request,
                    QJsonDocument(statusJson(*facts)).toJson(QJsonDocument::Compact), "application/json");
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override {
        respond(makeResponder(request, socket), request, "Not found\n", "text/plain; charset=utf-8",
                TStatus::NotFound);
    }

private:
    TStatusBoard &FBoard;
    TStatusListener *FListener;
};

TStatusServer::TStatusServer(TStatusBoard &board, QObject *parent) : QObject(parent), FBoard(board) {
    FThread.setObjectName(QStringLiteral("status server"));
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
    // That request may be waiting for the board's facts: give them here, so stopping never
    // waits out FactsTimeoutMs.
    while (!FThread.wait(10))
        QCoreApplication::sendPostedEvents(&FBoard, QEvent::MetaCall);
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
            home, [&] { FHttp = new TStatusHttp(FBoard, home); }, Qt::BlockingQueuedConnection);
    }
    bool listening = false;
    QString why;
    QMetaObject::invokeMethod(
        FHttp,
        [&] {
            if (FHttp->listener().isListening()) {
                why = QStringLiteral("Cannot serve HTTP on %1: already serving").arg(addressPort);
                return;
            }
            listening = FHttp->listenOn(addressPort, &why);
            FAddress = FHttp->listener().serverAddress();
            FPort = FHttp->listener().serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening && error)
        *error = why;
    return listening;
}

int TStatusServer::connections() const {
    return FHttp ? FHttp->listener().open.load() : 0;
}

quint64 TStatusServer::refused() const {
    return FHttp ? FHttp->listener().refused.load() : 0;
}

quint64 TStatusServer::requests() const {
    return FHttp ? FHttp->requests.load() : 0;
}

bool startStatusServer(TStatusServer &server, const QString &addressPort, std::FILE *report, QString *error) {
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
