#pragma once
// "Cardwyn --http [ADDRESS:]PORT": the monitor's state over HTTP, read-only and
// unauthenticated (loopback by default): GET or HEAD of "/" (the status page), "/status.json"
// and "/metrics" (Prometheus). Any other path is 404, any other method 405; nothing from the
// file system is served. At most MaxConnections are open at once (more are closed at once),
// and a connection idle for IdleTimeoutMs is closed, so neither many clients nor silent ones
// make memory grow or lock the page out for long.
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QString>

#include <cstdio>

namespace Cardwyn {

class TStatusBoard;
class TStatusListener;

class TStatusServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 16;
    static constexpr int IdleTimeoutMs = 10000;

    explicit TStatusServer(TStatusBoard &board, QObject *parent = nullptr);

    // Listens on "[ADDRESS:]PORT"; false with `error` set when it cannot.
    bool listen(const QString &addressPort, QString *error);
    QHostAddress serverAddress() const;
    quint16 serverPort() const;
    int connections() const;
    quint64 refused() const;
    quint64 requests() const { return FRequests; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    TStatusBoard &FBoard;
    TStatusListener *FListener;
    quint64 FRequests = 0;
};

// Starts the status server on "[ADDRESS:]PORT" and, with `report`, says where it listens.
// False with `error` set when the address cannot be used.
bool startStatusServer(TStatusServer &server, const QString &addressPort, std::FILE *report, QString *error);

} // namespace Cardwyn
