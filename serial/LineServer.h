#pragma once
// Shares a live stream of lines over TCP: every line handed to send() goes, followed by
// CR LF, to every connected client. Read-only: what clients send is discarded, and a client
// that closes its sending side keeps reading. Clients come and go at any time; one that falls
// more than maxLag() bytes behind is dropped, so a client that stops reading neither slows the
// sender nor makes memory grow; one whose connection fails is dropped at the next line. A
// client that comes while maxClients() are connected is refused and reported. The stream is
// unauthenticated: anyone who can connect reads it, hence loopback by default.
#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>
#include <vector>

class TLineClient;

// The listening socket, handing over each connection as its bare socket.
class TLineListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> OnIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { OnIncoming(descriptor); }
};

class TLineServer : public QObject {
    Q_OBJECT
public:
    struct TListenAddress {
        QHostAddress address;
        quint16 port = 0;
    };
    // "[ADDRESS:]PORT": "4001" is 127.0.0.1:4001; "0.0.0.0:4001", "[::1]:4001",
    // "localhost:4001". Port 0 lets the system choose. Sets `error` and gives nothing when
    // the text is not of that form.
    static std::optional<TListenAddress> parseListenAddress(const QString &text, QString *error = nullptr);

    // Typed counters, for a window or log to say what happened to clients.
    struct TCounters {
        quint64 accepted = 0;
        quint64 droppedLagging = 0; // fell more than maxLag() behind
        quint64 refusedFull = 0;    // came while maxClients() were connected
        quint64 linesSent = 0;
    };

    explicit TLineServer(QObject *parent = nullptr);
    ~TLineServer() override;

    // What a program's --help says of the option that starts the server (value "[ADDRESS:]PORT").
    static QString optionDescription();

    // Starts listening; false with errorString() when the address cannot be used.
    bool listen(const TListenAddress &where);
    // The same from "[ADDRESS:]PORT" text; false with a message naming the address and why.
    bool listen(const QString &addressPort, QString *error);
    bool isListening() const { return FServer.isListening(); }
    QHostAddress serverAddress() const { return FServer.serverAddress(); }
    quint16 serverPort() const { return FServer.serverPort(); }
    QString errorString() const { return FServer.errorString(); }
    void close();

    // One line without its CR LF, to every client connected now.
    void send(QByteArrayView lineWithoutCrLf);

    int clientCount() const { return int(FClients.size()); }
    const TCounters &counters() const { return FCounters; }
    qint64 maxLag() const { return FMaxLag; }
    void setMaxLag(qint64 bytes) { FMaxLag = bytes; }
    int maxClients() const { return FMaxClients; }
    void setMaxClients(int clients) { FMaxClients = clients; }

Q_SIGNALS:
    void OnClientConnected(const QString &peer);
    // `lagging` when it was dropped for falling behind, false when it left by itself.
    void OnClientDisconnected(const QString &peer, bool lagging);
    // A client came while `connected` clients (the most allowed) were connected.
    void OnClientRefused(const QString &peer, int connected);

private:
    void acceptClient(qintptr descriptor);
    void removeClient(TLineClient *client, bool lagging);

    TLineListener FServer;
    std::vector<TLineClient *> FClients;
    TCounters FCounters;
    qint64 FMaxLag = 1 << 20;
    int FMaxClients = 32;
};
