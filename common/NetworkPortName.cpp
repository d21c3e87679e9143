#include "NetworkPortName.h"

#include <QUrl>

std::optional<TNetworkAddress> parseNetworkPortName(const QString &port, QString *problem) {
    auto refuse = [problem](const QString &reason) {
        if (problem)
            *problem = reason;
        return std::nullopt;
    };
    if (problem)
        problem->clear();
    if (!isNetworkPortName(port))
        return std::nullopt;
    QString rest = port.trimmed().mid(6); // after "tcp://"
    // One final slash goes; a second one stays and is refused below.
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.contains(QLatin1Char('@')))
        return refuse(QStringLiteral("a user part (user@) has no place in it"));
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (rest.contains(c))
            return refuse(QStringLiteral("nothing may follow the port"));
    QString host;
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("the bracket around the IPv6 address is not closed"));
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.startsWith(QLatin1Char(':')))
            return refuse(QStringLiteral("no port after the host"));
        portText = after.mid(1);
    } else {
        // Splitting at the last colon lets an unbracketed "::1:4001" leave "::1" as host, whose
        // colons then bring the hint about brackets.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return refuse(QStringLiteral("no port after the host"));
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return refuse(QStringLiteral("an IPv6 address goes in brackets, as in tcp://[::1]:4001"));
    }
    if (host.isEmpty())
        return refuse(QStringLiteral("no host"));
    // At most five ASCII digits, so toUInt() cannot overflow: "65536" gets through here and fails
    // the range test, while "+80" becomes 0 and fails it too.
    bool digits = !portText.isEmpty() && portText.size() <= 5;
    for (const QChar c : portText)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const uint number = digits ? portText.toUInt() : 0;
    if (number == 0 || number > 65535)
        return refuse(QStringLiteral("the port must be a number from 1 to 65535"));
    // The host's own characters are the URL rules' to judge.
    const QUrl url(port.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("'%1' is no host name or address").arg(host));
    // The host comes from the URL, which gives an IPv6 address without its brackets.
    return TNetworkAddress{url.host(), quint16(number)};
}
