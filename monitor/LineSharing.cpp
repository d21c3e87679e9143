/*
 * Connects the packetiser to a TCP line server, so that each packet it announces is sent on to the
 * clients. startLineSharing() listens first, then connects the data path, and last, if a report is
 * given, the messages about clients. The server is the context object of every connection, so they
 * end with it.
 */
#include "LineSharing.h"

#include "ComDataPacket.h"
#include "EventReport.h"
#include "LineServer.h"

namespace Cardwyn {

namespace {
void say(std::FILE *report, const QString &text,
         EventReport::TPriority priority = EventReport::TPriority::Info) {
    EventReport::say(report, priority, text);
}
} // namespace

bool startLineSharing(TLineServer &server, const QString &addressPort, TComDataPacket &packets,
                      std::FILE *report, QString *error) {
    // On failure nothing has been connected yet, so the caller is left with an idle server and the
    // reason in error.
    if (!server.listen(addressPort, error))
        return false;
    QObject::connect(&packets, &TComDataPacket::OnPacketBytes, &server,
                     [&server](const QByteArray &line) { server.send(line); });
    // Without a report the lines are still shared, only silently.
    if (!report)
        return true;
    say(report, QStringLiteral("sharing the received lines on %1:%2 (unauthenticated)")
                    .arg(server.serverAddress().toString())
                    .arg(server.serverPort()));
    // The handlers keep the bare FILE pointer, so the report must stay open as long as the server
    // lives.
    QObject::connect(&server, &TLineServer::OnClientConnected, &server, [report](const QString &peer) {
        say(report, QStringLiteral("stream client %1 connected").arg(peer));
    });
    QObject::connect(
        &server, &TLineServer::OnClientRefused, &server, [report](const QString &peer, int connected) {
            say(report, QStringLiteral("stream client %1 refused: %2 clients are connected already")
                            .arg(peer)
                            .arg(connected));
        });
    QObject::connect(&server, &TLineServer::OnClientDisconnected, &server,
                     [report, &server](const QString &peer, bool lagging) {
                         // Only a client dropped for falling behind is a warning; one that leaves
                         // is ordinary information.
                         if (lagging)
                             say(report,
                                 QStringLiteral("stream client %1 dropped: more than %2 bytes behind")
                                     .arg(peer)
                                     .arg(server.maxLag()),
                                 EventReport::TPriority::Warning);
                         else
                             say(report, QStringLiteral("stream client %1 left").arg(peer));
                     });
    return true;
}

} // namespace Cardwyn
