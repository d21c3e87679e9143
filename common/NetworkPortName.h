#pragma once
// A port name "tcp://HOST:PORT" names a raw TCP connection (a serial device server) rather
// than a serial device. The one rule for telling them apart, for the port itself and for
// command lines, which must not take such a name for a relative path.
#include <QDir>
#include <QString>
#include <QUrl>

inline bool isNetworkPortName(const QString &port) {
    return port.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

// Why a "tcp://HOST:PORT" name cannot be used (no host, no port or one outside 1 to 65535, a
// user part, an unclosed bracket, anything after the port); empty when it can.
inline QString networkPortNameProblem(const QString &port) {
    QString rest = port.trimmed().mid(6); // after "tcp://"
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.contains(QLatin1Char('@')))
        return QStringLiteral("a user part (user@) has no place in it");
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (rest.contains(c))
            return QStringLiteral("nothing may follow the port");
    QString host;
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QStringLiteral("the bracket around the IPv6 address is not closed");
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.startsWith(QLatin1Char(':')))
            return QStringLiteral("no port after the host");
        portText = after.mid(1);
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return QStringLiteral("no port after the host");
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return QStringLiteral("an IPv6 address goes in brackets, as in tcp://[::1]:4001");
    }
    if (host.isEmpty())
        return QStringLiteral("no host");
    bool digits = !portText.isEmpty() && portText.size() <= 5;
    for (const QChar c : portText)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const uint number = digits ? portText.toUInt() : 0;
    if (number == 0 || number > 65535)
        return QStringLiteral("the port must be a number from 1 to 65535");
    const QUrl url(port.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("'%1' is no host name or address").arg(host);
    return QString();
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
