/*
 * Connects the core's received lines to a TCP line server and, when there is a report stream,
 * turns the server's client signals into event lines there. The server must be listening before
 * the core is told to feed it, so a failed listen leaves the core as it was.
 */
#include "LineSharing.h"

#include "EventReport.h"
#include "LineServer.h"
#include "MonitorCore.h"

namespace Cardwyn {

namespace {
void say(std::FILE *report, const QString &text,
         EventReport::TPriority priority = EventReport::TPriority::Info) {
    EventReport::say(report, priority, text);
}
} // namespace

bool startLineSharing(TLineServer &server, const QString &addressPort, TMonitorCore &core, std::FILE *report,
                      QString *error) {
    if (!server.listen(addressPort, error))
        return false;
    core.shareLines(server);
    // Without a report nothing is connected, and clients come and go unmentioned.
    if (!report)
        return true;
    say(report, QStringLiteral("sharing the received lines on %1:%2 (unauthenticated)")
                    .arg(server.serverAddress().toString())
                    .arg(server.serverPort()));
    // The server is also the context object, so the handlers end with it. They keep the bare
    // `report` pointer, which must stay open as long as the server lives.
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
                         // A client dropped for lagging has lost lines, hence a warning; one that
                         // leaves by itself is plain information.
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
