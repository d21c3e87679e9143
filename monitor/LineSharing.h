#pragma once
// "Cardwyn --serve": every line the packetiser hands over goes, as received and with CR LF,
// to the TCP clients of a line server, in the window and headless alike.
#include <QString>

#include <cstdio>

class TComDataPacket;
class TLineServer;

namespace Cardwyn {

// Listens on "[ADDRESS:]PORT" and feeds the server from the packetiser. With `report`, says
// where it listens and each client's coming and going there (the headless run's events).
// False with `error` set when the address cannot be used.
bool startLineSharing(TLineServer &server, const QString &addressPort, TComDataPacket &packets,
                      std::FILE *report, QString *error);

} // namespace Cardwyn
