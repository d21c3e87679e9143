/*
 * Drives a TReceiverOutput second by second and writes its bursts to one capture or to a file per
 * UTC day. Both writers let it write into the buffer of a TBufferedFile, then call flushIfFull,
 * which passes the bytes on once a mebibyte has gathered. close must come last on each file, since
 * it writes the remainder. A failure to open or write becomes an EFileError that names the target.
 */
#include "OutputFiles.h"

#include "DayCount.h"
#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace RxGen {

namespace {
constexpr size_t FlushSize = 1 << 20;

// Collects bursts in memory and hands them to the file in large writes.
class TBufferedFile {
public:
    // The spare 4096 bytes are room for the burst that crosses the threshold, as the size is
    // tested only after a burst is added.
    TBufferedFile() { FBuffer.reserve(FlushSize + 4096); }
    // Leaves unflushed bytes unwritten: flush can throw, and a throw from here during unwinding
    // would end the program.
    ~TBufferedFile() {
        if (FFile.isOpen())
            FFile.close(); // only reached when an error is on its way out
    }

    void open(const QString &path) {
        FPath = path;
        FFile.setFileName(path);
        if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            fail(QStringLiteral("Cannot create file"));
    }

    void openStandardOutput() {
        FPath = QStringLiteral("standard output");
#ifdef Q_OS_WIN
        _setmode(_fileno(stdout), _O_BINARY); // CR LF stays CR LF
#endif
        if (!FFile.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail(QStringLiteral("Cannot write to"));
    }

    std::string &buffer() {
        return FBuffer;
    }

    void flushIfFull() {
        if (FBuffer.size() >= FlushSize)
            flush();
    }

    void close() {
        flush();
        FFile.close();
    }

private:
    void flush() {
        if (FBuffer.empty())
            return;
        // A short write counts as a failure too, not just -1.
        if (FFile.write(FBuffer.data(), static_cast<qint64>(FBuffer.size())) !=
            static_cast<qint64>(FBuffer.size()))
            fail(QStringLiteral("Cannot write file"));
        FBuffer.clear();
    }

    [[noreturn]] void fail(const QString &what) {
        // A QFile opened on stdout has no file name, so the label is shown as it stands instead of
        // being made into a path.
        const QString shown = FFile.fileName().isEmpty()
                                  ? FPath
                                  : QDir::toNativeSeparators(QFileInfo(FPath).absoluteFilePath());
        throw EFileError(QStringLiteral("%1 %2: %3").arg(what, shown, FFile.errorString()), shown);
    }

    QFile FFile;
    QString FPath;
    std::string FBuffer;
};
} // namespace

TGeneratorStats writeCapture(const TGeneratorOptions &options, const QString &path) {
    TReceiverOutput output(options);
    TBufferedFile file;
    if (path == QLatin1String("-"))
        file.openStandardOutput();
    else
        file.open(path);
    while (!output.atEnd()) {
        output.writeNextSecond(file.buffer());
        file.flushIfFull();
    }
    file.close();
    return output.stats();
}

TGeneratorStats writeDayLogs(const TGeneratorOptions &options, const QString &folder, QStringList *files) {
    const QDir dir(folder);
    if (!QDir().mkpath(dir.absolutePath())) {
        const QString shown = QDir::toNativeSeparators(dir.absolutePath());
        throw EFileError(QStringLiteral("Cannot create folder %1").arg(shown), shown);
    }
    TReceiverOutput output(options);
    TBufferedFile file;
    QDate fileDate;
    while (!output.atEnd()) {
        // fileDate starts out invalid, so the first pass opens a file too. Two seconds from
        // 23:59:59 give two files.
        if (output.date() != fileDate) {
            // A burst belongs to the day of its own time stamp: cut at UTC midnight.
            if (fileDate.isValid())
                file.close();
            fileDate = output.date();
            const QString path = dir.absoluteFilePath(DayCount::dayLogName(DayCount::fromDate(fileDate)));
            file.open(path);
            // Reached only once open has succeeded, so the list names no file that could not be
            // created.
            if (files)
                files->append(path);
        }
        output.writeNextSecond(file.buffer());
        file.flushIfFull();
    }
    // Without a single burst no file was opened, and there is nothing to close.
    if (fileDate.isValid())
        file.close();
    return output.stats();
}

} // namespace RxGen
