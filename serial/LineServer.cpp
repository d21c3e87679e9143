/*
 * Accepts TCP clients and passes each line to all of them, dropping those that fall behind.
 * FServer hands every new socket to acceptClient(), which refuses it or adds a TLineClient to
 * FClients. send() queues a line with each client, and both lag and a failed connection lead to
 * removeClient(), the one place where a single client leaves the list. Deletion of listed clients
 * is deferred, because their own code may still be running.
 */
#include "LineServer.h"

#include "LineClient.h"

#include <algorithm>

namespace {
// The system's own send buffer per client stays small, so the lag is measured almost
// wholly in the queue counted against maxLag().
constexpr int ClientSendBuffer = 64 * 1024;
} // namespace

std::optional<TLineServer::TListenAddress> TLineServer::parseListenAddress(const QString &text,
                                                                           QString *error) {
    auto fail = [error](const QString &why) -> std::optional<TListenAddress> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString s = text.trimmed();
    QString host = QStringLiteral("127.0.0.1");
    QString portText = s;
    // The last colon parts address and port, so "[::1]:4001" splits into "[::1]" and "4001".
    // Without a colon the whole text is the port and the address stays 127.0.0.1.
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = s.left(colon);
        portText = s.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(QLatin1Char(':')))
            return fail(QStringLiteral("Write an IPv6 address in brackets, as in [::1]:4001."));
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // The range is checked before the cast to 16 bits, where 65537 would turn into 1. The first
    // character must be a digit, so "+4001" is refused whatever toUInt() makes of it.
    if (!ok || port > 65535 || portText.isEmpty() || !portText.at(0).isDigit())
        return fail(QStringLiteral("'%1' is not [ADDRESS:]PORT with a port from 0 to 65535.").arg(text));
    TListenAddress where;
    where.port = quint16(port);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        where.address = QHostAddress(QHostAddress::LocalHost);
    else if (!where.address.setAddress(host))
        return fail(QStringLiteral("'%1' is not an IP address.").arg(host));
    return where;
}

TLineServer::TLineServer(QObject *parent) : QObject(parent) {
    // Must be set before listening starts, as TLineListener calls it for every connection without
    // checking that it is set.
    FServer.OnIncoming = [this](qintptr descriptor) { acceptClient(descriptor); };
}

TLineServer::~TLineServer() {
    close();
}

QString TLineServer::optionDescription() {
    return QStringLiteral("Share every received line, with CR LF, with any TCP client that connects to "
                          "[ADDRESS:]PORT (default address 127.0.0.1, this machine only). The stream is "
                          "unauthenticated and unencrypted: anyone who can reach the address can read it, "
                          "so give another address (e.g. 0.0.0.0:4001) only on a network you trust.");
}

bool TLineServer::listen(const TListenAddress &where) {
    return FServer.listen(where.address, where.port);
}

bool TLineServer::listen(const QString &addressPort, QString *error) {
    QString why;
    const auto where = parseListenAddress(addressPort, &why);
    if (where && listen(*where))
        return true;
    if (error)
        *error =
            QStringLiteral("Cannot share the lines on %1: %2").arg(addressPort, where ? errorString() : why);
    return false;
}

void TLineServer::close() {
    FServer.close();
    for (TLineClient *client : FClients) {
        // Disconnected first, so a late failure cannot reach a closed server. Clients dropped here
        // are not reported through OnClientDisconnected, and their unsent bytes are lost.
        client->disconnect(this);
        client->deleteLater();
    }
    FClients.clear();
}

void TLineServer::acceptClient(qintptr descriptor) {
    // Built even for a client about to be refused: the object supplies the peer's name, and
    // deleting it closes the socket.
    auto *client = new TLineClient(descriptor, ClientSendBuffer, this);
    if (clientCount() >= FMaxClients) {
        ++FCounters.refusedFull;
        // A copy, since peer() returns a reference into the object deleted next.
        const QString peer = client->peer();
        delete client;
        Q_EMIT OnClientRefused(peer, clientCount());
        return;
    }
    connect(client, &TLineClient::OnFailed, this, [this, client] { removeClient(client, false); });
    FClients.push_back(client);
    ++FCounters.accepted;
    Q_EMIT OnClientConnected(client->peer());
}

void TLineServer::removeClient(TLineClient *client, bool lagging) {
    const auto it = std::find(FClients.begin(), FClients.end(), client);
    // The client may have left already, for instance when a slot closes the server while send()
    // walks its copy of the list.
    if (it == FClients.end())
        return;
    FClients.erase(it);
    if (lagging)
        ++FCounters.droppedLagging;
    const QString peer = client->peer();
    client->disconnect(this);
    client->deleteLater();
    // Emitted last, so a slot sees clientCount() without this client.
    Q_EMIT OnClientDisconnected(peer, lagging);
}

void TLineServer::send(QByteArrayView lineWithoutCrLf) {
    ++FCounters.linesSent;
    if (FClients.empty())
        return;
    QByteArray line;
    line.reserve(lineWithoutCrLf.size() + 2);
    line.append(lineWithoutCrLf);
    line.append("\r\n", 2);
    // A copy of the list: dropping a client changes it.
    const std::vector<TLineClient *> clients = FClients;
    for (TLineClient *client : clients) {
        // The new line counts too. With the default limit of 1048576, a client with 1048500 bytes
        // queued is dropped by an 80-byte line but kept by a 76-byte one.
        if (client->queued() + line.size() > FMaxLag) {
            removeClient(client, true);
            continue;
        }
        client->send(line);
    }
}
