#include "EventReport.h"

#include <QCoreApplication>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace EventReport {

bool isJournal(std::FILE *stream) {
#ifdef Q_OS_WIN
    Q_UNUSED(stream);
    return false;
#else
    const QByteArray named = qgetenv("JOURNAL_STREAM");
    if (named.isEmpty() || !stream)
        return false;
    struct stat st {};
    if (::fstat(fileno(stream), &st) != 0)
        return false;
    // A program started by the service whose standard error was later redirected (or a
    // child that inherited the variable) writes plain lines.
    return named == QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
#endif
}

QString format(const QString &program, TPriority priority, const QString &text, bool journal) {
    if (journal)
        return QStringLiteral("<%1>%2").arg(int(priority)).arg(text);
    return program + QStringLiteral(": ") + text;
}

namespace {
bool toJournal(std::FILE *stream) {
    static const bool journal = isJournal(stderr);
    return stream == stderr ? journal : isJournal(stream);
}
} // namespace

QByteArray lineStart(std::FILE *stream, TPriority priority) {
    return format(QCoreApplication::applicationName(), priority, QString(), toJournal(stream)).toLocal8Bit();
}

namespace {
TSink sink = nullptr;
} // namespace

void setSink(TSink newSink) {
    sink = newSink;
}

void say(std::FILE *stream, TPriority priority, const QString &text) {
    if (sink) {
        sink(priority, text);
        return;
    }
    if (!stream)
        return;
    const QString line = format(QCoreApplication::applicationName(), priority, text, toJournal(stream));
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace EventReport
