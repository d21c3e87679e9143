#include "LineServer.h"

#include <QTcpSocket>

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
    connect(&FServer, &QTcpServer::newConnection, this, &TLineServer::acceptClients);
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
    for (QTcpSocket *client : FClients) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    FClients.clear();
}

void TLineServer::acceptClients() {
    while (QTcpSocket *client = FServer.nextPendingConnection()) {
        if (clientCount() >= FMaxClients) {
            ++FCounters.refusedFull;
            client->abort();
            client->deleteLater();
            continue;
        }
        client->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, ClientSendBuffer);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Read-only stream: whatever the client sends is thrown away as it comes.
        connect(client, &QTcpSocket::readyRead, client, [client] { client->skip(client->bytesAvailable()); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { removeClient(client, false); });
        connect(client, &QTcpSocket::errorOccurred, this, [this, client] {
            if (client->state() != QAbstractSocket::ConnectedState)
                removeClient(client, false);
        });
        FClients.push_back(client);
        ++FCounters.accepted;
        Q_EMIT OnClientConnected(peerOf(client));
    }
}

void TLineServer::removeClient(QTcpSocket *client, bool lagging) {
    const auto it = std::find(FClients.begin(), FClients.end(), client);
    if (it == FClients.end())
        return;
    FClients.erase(it);
    if (lagging)
        ++FCounters.droppedLagging;
    const QString peer = peerOf(client);
    client->disconnect(this);
    client->abort();
    client->deleteLater();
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
    const std::vector<QTcpSocket *> clients = FClients;
    for (QTcpSocket *client : clients) {
        if (client->bytesToWrite() + line.size() > FMaxLag) {
            removeClient(client, true);
            continue;
        }
        client->write(line);
    }
}

QString TLineServer::peerOf(const QTcpSocket *client) {
    const QHostAddress address = client->peerAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(client->peerPort());
}
