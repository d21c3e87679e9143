#pragma once
// A port name "tcp://HOST:PORT" names a raw TCP connection (a serial device server) rather
// than a serial device. The one rule for telling them apart and for reading host and port,
// for the port itself and for command lines, which must not take such a name for a path.
#include <QString>

#include <optional>

inline bool isNetworkPortName(const QString &port) {
    return port.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

struct TNetworkAddress {
    QString host; // a name or an address; an IPv6 address without its brackets
    quint16 port = 0;
};

// Host and port of a well-formed "tcp://HOST:PORT" name (HOST may be "[v6 address]", a
// final slash is allowed). Nothing for any other name; then `problem`, when given, says why
// (no host, no port or one outside 1 to 65535, a user part, an unclosed bracket, anything
// after the port), or stays empty for a name that is no network port at all.
std::optional<TNetworkAddress> parseNetworkPortName(const QString &port, QString *problem = nullptr);
