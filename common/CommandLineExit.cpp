/*
 * Turns a reason for refusing the command line into one line ending in a --help hint, and prints
 * that line, the version or the help text. Both usage functions build their line through withHint,
 * and all output goes through put, which flushes it. Nothing here ends the process: the caller has
 * to exit with the status returned.
 */
#include "CommandLineExit.h"

#include "EventReport.h"

namespace CommandLineExit {

namespace {
// "bad\nport " becomes "bad port."; an empty reason stays empty and gets no full stop.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) &&
        !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

QString withHint(const QString &program, const QString &reason) {
    // Both values go in by one arg() call, so a %1 or %2 within the reason is printed as it
    // stands.
    return QStringLiteral("%1 Try '%2 --help'.").arg(oneLine(reason), program);
}

void put(std::FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

QString usageErrorLine(const QString &program, const QString &reason) {
    return EventReport::format(program, EventReport::TPriority::Error, withHint(program, reason), false);
}

int usageError(const QString &program, const QString &reason, std::FILE *stream) {
    const QString line = EventReport::format(program, EventReport::TPriority::Error,
                                             withHint(program, reason), EventReport::isJournal(stream));
    put(stream, line + QLatin1Char('\n'));
    return UsageStatus;
}

QString versionLine(const QString &program) {
    return QStringLiteral("%1 %2").arg(program, QStringLiteral(APP_VERSION));
}

int printVersion(const QString &program, std::FILE *stream) {
    put(stream, versionLine(program) + QLatin1Char('\n'));
    return 0;
}

int printHelp(const QString &text, std::FILE *stream) {
    put(stream, text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    return 0;
}

} // namespace CommandLineExit
