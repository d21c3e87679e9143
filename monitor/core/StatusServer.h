#pragma once
// "Cardwyn --http [ADDRESS:]PORT": the monitor's state over HTTP, read-only and
// unauthenticated (loopback by default): GET or HEAD of "/" (the status page), "/status.json"
// and "/metrics" (Prometheus). Any other path is 404, any other method 405; nothing from the
// file system is served. Peers are read under bounds (TStatusConnection): a request's head
// has a size limit and a deadline, a body is never read, and a peer that does not read its
// answers gets no more. At most MaxConnections are served at once and MaxWaiting wait (their
// descriptors only); a connection that has gone a second without an answer yields its place
// to one that waits, and once one has waited a second, the connection held longest does.
// Each peer is answered a few requests at a time, and requests that came before the monitor's
// facts were last asked for share that copy.
//
// The server runs in a thread of its own: parsing requests and writing answers never takes
// time from the thread that receives and logs the lines, and no request waits for that
// thread: answers are written from the state the board last published (TStatusBoard::snapshot).
#include "StatusConnection.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThread>

#include <cstdio>

namespace Cardwyn {

class TStatusBoard;
class TStatusHttp;

class TStatusServer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 16;
    // Accepted connections waiting for a place; past this the longest waiting is closed.
    static constexpr int MaxWaiting = 64;
    static constexpr int IdleTimeoutMs = TStatusLimits().idleTimeoutMs;
    // The monitor's state is answered while it was published within this long; older, the
    // monitor is stuck and the answer is 503.
    static constexpr int FactsTimeoutMs = 2000;

    // The board must outlive the server; it publishes its state from here on.
    explicit TStatusServer(TStatusBoard &board, QObject *parent = nullptr);
    ~TStatusServer() override;

    // Before listen(): shorter deadlines for tests.
    void setLimits(const TStatusLimits &limits) { FLimits = limits; }
    // Before listen(): where refused requests are noted (at most once a minute).
    void setReport(std::FILE *report) { FReport = report; }

    // Listens on "[ADDRESS:]PORT"; false with `error` set when it cannot.
    bool listen(const QString &addressPort, QString *error);
    QHostAddress serverAddress() const { return FAddress; }
    quint16 serverPort() const { return FPort; }
    int connections() const;
    // Connections closed to make room: stalled ones given up for one that waits, and waiting
    // ones past MaxWaiting.
    quint64 refused() const;
    quint64 requests() const;
    // Heads refused for their form or size (400, 414, 431).
    quint64 rejected() const;

private:
    TStatusBoard &FBoard;
    QThread FThread;
    // Lives in FThread; null until listen().
    TStatusHttp *FHttp = nullptr;
    TStatusLimits FLimits;
    std::FILE *FReport = nullptr;
    QHostAddress FAddress;
    quint16 FPort = 0;
};

// Starts the status server on "[ADDRESS:]PORT" and, with `report`, says where it listens.
// False with `error` set when the address cannot be used.
bool startStatusServer(TStatusServer &server, const QString &addressPort, std::FILE *report, QString *error);

} // namespace Cardwyn
