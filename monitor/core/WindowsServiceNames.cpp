// The names and command line of a port's service, the same on every system (tested on Linux).
#include "WindowsService.h"

#include <QDir>

namespace Cardwyn::WindowsService {

namespace {
QString safe(const QString &port) {
    QString name = port;
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'.')
            c = u'_';
    return name;
}

// As CommandLineToArgvW reads it back: quotes around an argument with a space, tab or quote;
// backslashes doubled before a quote, a quote escaped.
QString quoted(const QString &argument) {
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') &&
        !argument.contains(u'"'))
        return argument;
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"')
            out += QString(backslashes * 2 + 1, u'\\');
        else
            out += QString(backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}
} // namespace

QString serviceName(const QString &port) {
    return QStringLiteral("Cardwyn-") + safe(port);
}

QString logFolder(const QString &programData, const QString &port) {
    return QDir::toNativeSeparators(
        QDir(programData).filePath(QStringLiteral("Velkor/Cardwyn/") + safe(port)));
}

QString commandLine(const QString &program, const QString &port, const QStringList &extra) {
    QStringList words{quoted(QDir::toNativeSeparators(program)), QStringLiteral("--service"),
                      QStringLiteral("--port"), quoted(port)};
    for (const QString &argument : extra)
        words << quoted(argument);
    return words.join(u' ');
}

QStringList serviceArguments(const QStringList &arguments) {
    QStringList kept;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        bool dropped = false;
        for (const QString &option : {QStringLiteral("--install-service"), QStringLiteral("--port")}) {
            if (a == option) {
                ++i; // and its value
                dropped = true;
            } else if (a.startsWith(option + u'=')) {
                dropped = true;
            }
        }
        if (!dropped)
            kept << a;
    }
    return kept;
}

} // namespace Cardwyn::WindowsService
