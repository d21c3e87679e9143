/*
 * Checks the values of --port and turns an accepted one into the name to open; a result holds a
 * port, an error, or neither when the option was absent.
 */
#include "PortArgument.h"

#include "NetworkPortName.h"

#include <QDir>

namespace PortArgument {

TPortArgument read(const QStringList &values) {
    TPortArgument result;
    if (values.isEmpty())
        return result;
    const QString &value = values.front();
    QString problem;
    if (values.size() > 1)
        result.error = QStringLiteral("Give --port once.");
    else if (value.trimmed().isEmpty())
        result.error = QStringLiteral("The port name after --port is empty.");
    else if (isNetworkPortName(value) && !parseNetworkPortName(value, &problem))
        result.error = QStringLiteral("--port %1: %2.").arg(value, problem);
    else
        result.port = portName(value);
    return result;
}

QString portName(const QString &argument) {
#ifdef Q_OS_WIN
    return argument;
#else
    if (isNetworkPortName(argument))
        return argument;
    // From /home/u, "demo/ttyA" becomes /home/u/demo/ttyA; "ttyUSB0" has no slash and stays.
    if (argument.contains(QLatin1Char('/')) && QDir::isRelativePath(argument))
        return QDir::current().absoluteFilePath(argument);
    return argument;
#endif
}

} // namespace PortArgument
