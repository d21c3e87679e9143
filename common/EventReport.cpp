/*
 * Turns events into single printable lines and delivers them. say() gives the raw text to a sink
 * if one is set; otherwise it makes the text visible, formats it for the journal or a plain
 * stream, and writes it. Outside Windows, lines for standard error go through one process-wide
 * queue, made on first use, which drain() waits for. Qt's messages join the same path once
 * routeQtMessages() has installed its handler.
 */
#include "EventReport.h"

#include "ReportQueue.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdlib>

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
    // The variable alone proves nothing about this stream, so its own device and inode are
    // compared: "8:1234" matches only a stream with st_dev 8 and st_ino 1234.
    struct stat st {};
    if (::fstat(fileno(stream), &st) != 0)
        return false;
    // A program started by the service whose standard error was later redirected (or a
    // child that inherited the variable) writes plain lines.
    return named == QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
#endif
}

QString format(const QString &program, TPriority priority, const QString &text, bool journal) {
    // The text is filled in last, so a "%1" inside it is not taken for a placeholder.
    if (journal)
        return QStringLiteral("<%1>%2").arg(int(priority)).arg(text);
    return program + QStringLiteral(": ") + text;
}

namespace {
bool toJournal(std::FILE *stream) {
    // Worked out once for standard error, at the first call; other streams are tested each time.
    static const bool journal = isJournal(stderr);
    return stream == stderr ? journal : isJournal(stream);
}

// One character as shown: CR, LF and TAB by name, a `hex` one as \xHH, any other as it is.
void appendVisible(QString &out, char16_t u, bool hex) {
    if (u == '\r')
        out += QLatin1String("\\r");
    else if (u == '\n')
        out += QLatin1String("\\n");
    else if (u == '\t')
        out += QLatin1String("\\t");
    else if (hex)
        out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
    else
        out += QChar(u);
}
} // namespace

QString visible(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        appendVisible(out, u, u < 0x20 || (u >= 0x7f && u < 0xa0));
    }
    return out;
}

QString visible(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = uchar(b);
        // The backslash is escaped here too, so a received backslash reads \x5c and cannot pass
        // for the start of an escape.
        appendVisible(out, u, u < 0x20 || u >= 0x7f || u == '\\');
    }
    return out;
}

namespace {
#ifndef Q_OS_WIN
QByteArray dropNotice(quint64 count) {
    // Formatted directly, since say() would push the notice onto the queue again.
    return (format(
                QCoreApplication::applicationName(), TPriority::Warning,
                QStringLiteral("%1 report lines were dropped while standard error was not read").arg(count),
                toJournal(stderr)) +
            QLatin1Char('\n'))
        .toLocal8Bit();
}

TReportQueue &standardErrorQueue() {
    // Made once and never destroyed: lines said while the program ends still go out.
    static TReportQueue *queue = [] {
        auto *made = new TReportQueue(2, dropNotice);
        // Registered together with the queue's creation, so a normal exit waits up to two seconds
        // for lines still queued.
        std::atexit([] { EventReport::drain(2000); });
        return made;
    }();
    return *queue;
}
#endif
} // namespace

void routeQtMessages() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        const TPriority priority = type == QtDebugMsg || type == QtInfoMsg ? TPriority::Info
                                   : type == QtWarningMsg                  ? TPriority::Warning
                                                                           : TPriority::Error;
        say(stderr, priority, message);
        if (type == QtFatalMsg) {
            // abort() runs no atexit handlers, so the fatal message gets its time to go out here.
            drain(1000);
            std::abort();
        }
    });
}

void drain(int timeoutMs) {
#ifndef Q_OS_WIN
    standardErrorQueue().drain(timeoutMs);
#else
    Q_UNUSED(timeoutMs);
#endif
}

namespace {
TSink sink = nullptr;
} // namespace

void setSink(TSink newSink) {
    sink = newSink;
}

void say(std::FILE *stream, TPriority priority, const QString &text) {
    // The sink comes before the stream test and gets the text unescaped, so it also works with a
    // null stream.
    if (sink) {
        sink(priority, text);
        return;
    }
    if (!stream)
        return;
    const QString line =
        format(QCoreApplication::applicationName(), priority, visible(text), toJournal(stream));
#ifndef Q_OS_WIN
    if (stream == stderr) {
        // What the program wrote to it directly goes first.
        std::fflush(stderr);
        standardErrorQueue().push((line + QLatin1Char('\n')).toLocal8Bit());
        return;
    }
#endif
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace EventReport
