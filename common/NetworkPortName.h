#pragma once
// A port name "tcp://HOST:PORT" names a raw TCP connection (a serial device server) rather
// than a serial device. The one rule for telling them apart, for the port itself and for
// command lines, which must not take such a name for a relative path.
#include <QString>

inline bool isNetworkPortName(const QString &port) {
    return port.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}
