#include "StatusServer.h"

#include "DayCount.h"
#include "EventReport.h"
#include "LineServer.h"
#include "StatusBoard.h"
#include "StatusPage.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace Cardwyn {

// Accepts a connection only while fewer than MaxConnections are open, and closes a
// connection that stays idle.
class TStatusListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    int open = 0;
    quint64 refused = 0;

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
} // namespace

TStatusServer::TStatusServer(TStatusBoard &board, QObject *parent)
    : QAbstractHttpServer(parent), FBoard(board), FListener(new TStatusListener(this)) {}

bool TStatusServer::listen(const QString &addressPort, QString *error) {
    QString why;
    const auto where = TLineServer::parseListenAddress(addressPort, &why);
    if (where && FListener->listen(where->address, where->port)) {
        bind(FListener);
        return true;
    }
    if (error)
        *error = QStringLiteral("Cannot serve HTTP on %1: %2")
                     .arg(addressPort, where ? FListener->errorString() : why);
    return false;
}

QHostAddress TStatusServer::serverAddress() const {
    return FListener->serverAddress();
}

quint16 TStatusServer::serverPort() const {
    return FListener->serverPort();
}

int TStatusServer::connections() const {
    return FListener->open;
}

quint64 TStatusServer::refused() const {
    return FListener->refused;
}

bool TStatusServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    ++FRequests;
    const QString path = request.url().path();
    const bool known = path == QLatin1String("/metrics") || path == QLatin1String("/status.json") ||
                       path == QLatin1String("/");
    if (!known) {
        respond(makeResponder(request, socket), request, "Not found\n", "text/plain; charset=utf-8",
                TStatus::NotFound);
        return true;
    }
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        respond(makeResponder(request, socket), request, "Only GET and HEAD\n", "text/plain; charset=utf-8",
                TStatus::MethodNotAllowed, "GET, HEAD");
        return true;
    }
    if (path == QLatin1String("/metrics"))
        respond(makeResponder(request, socket), request, FBoard.metrics(),
                "text/plain; version=0.0.4; charset=utf-8");
    else if (path == QLatin1String("/status.json"))
        respond(makeResponder(request, socket), request,
                QJsonDocument(FBoard.status(UtcNow())).toJson(QJsonDocument::Compact), "application/json");
    else
        respond(makeResponder(request, socket), request, statusPageHtml(), "text/html; charset=utf-8");
    return true;
}

void TStatusServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    respond(makeResponder(request, socket), request, "Not found\n", "text/plain; charset=utf-8",
            TStatus::NotFound);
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
