#pragma once
// "Cardwyn --serve": every line the core receives goes, as received and with CR LF,
// to the TCP clients of a line server, in the window and headless alike.
#include <QString>

#include <cstdio>

class TLineServer;

namespace Cardwyn {

class TMonitorCore;

// Listens on "[ADDRESS:]PORT" and has the core feed the server. With `report`, says
// where it listens and each client's coming and going there (the headless run's events).
// False with `error` set when the address cannot be used.
bool startLineSharing(TLineServer &server, const QString &addressPort, TMonitorCore &core, std::FILE *report,
                      QString *error);

} // namespace Cardwyn
