#pragma once
// A port name "tcp://HOST:PORT" names a raw TCP connection (a serial device server) rather
// than a serial device. The one rule for telling them apart, for the port itself and for
// command lines, which must not take such a name for a relative path.
#include <QDir>
#include <QString>

inline bool isNetworkPortName(const QString &port) {
    return port.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

// A port named on a command line: a bare name is one under /dev (or a COM port), a network
// port is no path, and a path such as "demo/ttyA" is meant from the folder the program was
// started in, so it is made absolute before the program stores or reopens it.
inline QString commandLinePortName(const QString &argument) {
#ifdef Q_OS_WIN
    return argument;
#else
    if (isNetworkPortName(argument))
        return argument;
    if (argument.contains(QLatin1Char('/')) && QDir::isRelativePath(argument))
        return QDir::current().absoluteFilePath(argument);
    return argument;
#endif
}
