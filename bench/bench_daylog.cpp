// The day log's costs on generated receiver output:
// - a full day fed line by line with its minute marks: bytes written against the log's size
//   (counted by the day log and by the kernel, /proc/self/io), per-line cost, write times;
// - start with a large existing log (500 MB unless given): time to continue it, the peak
//   memory against the file's size, and its first minute-mark write.
// Usage: bench_daylog [start-MB]    (the start is measured in a child process of its own,
//        so its peak memory is its own: bench_daylog --start FILE-FOLDER)
#include "DayCount.h"
#include "DayLog.h"
#include "ReceiverOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace Cardwyn;

namespace {
// Both processes fix their clock to this moment and makeLargeLog names its file from it, so the
// child looks for the same day that the parent wrote.
const QDateTime Noon(QDate(2016, 3, 7), QTime(12, 0), QTimeZone::utc());

// Start, length and seed are fixed, so feedDay and makeLargeLog ask the generator for the same
// day.
std::string generatedDay() {
    RxGen::TGeneratorOptions o;
    o.start = QDateTime(QDate(2016, 3, 7), QTime(0, 0), QTimeZone::utc());
    o.durationSeconds = 86400;
    o.seed = 7;
    return RxGen::generate(o);
}

// A figure from /proc/self/status or /proc/self/io ("VmHWM", "wchar", ...); -1 when absent.
long long procFigure(const char *file, const char *name) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon ends the match at the full name. "VmHWM:   2048 kB" gives 2048: the unit is
    // dropped, so status figures are in kB while those from io are in bytes.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Plays one day through a new log in the order append, minuteMark, checkDay for each line, then
// sets the log's own counters against the kernel's and compares the file with the input.
void feedDay(const QString &folder) {
    const std::string day = generatedDay();
    TDayLog log(folder);
    log.open();
    const long long wcharBefore = procFigure("/proc/self/io", "wchar");
    const long long diskBefore = procFigure("/proc/self/io", "write_bytes");
    std::vector<double> writeMs;
    qint64 lines = 0;
    QElapsedTimer all;
    all.start();
    size_t start = 0;
    // Cuts at each CR LF and steps over both bytes. The view passed on points into `day` without
    // copying, so `day` has to outlive the loop.
    for (size_t end; (end = day.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const QByteArrayView raw(day.data() + start, qsizetype(end - start));
        log.append(raw);
        // minuteMark is called for every line, but a call counts as a write only if one of these
        // two counters moves. Timing the other calls as well would pull the median towards zero.
        const qint64 writesBefore = log.stats().appends + log.stats().rewrites;
        QElapsedTimer mark;
        mark.start();
        log.minuteMark(raw, true);
        if (log.stats().appends + log.stats().rewrites != writesBefore)
            writeMs.push_back(mark.nsecsElapsed() / 1e6);
        log.checkDay(true);
        ++lines;
    }
    // Closing comes before the time and the counters are read, so whatever it still writes is
    // included in the totals.
    log.close(true);
    const double seconds = all.nsecsElapsed() / 1e9;
    // wchar counts the bytes passed to write calls by the whole process, while write_bytes counts
    // those bound for storage and can stay at 0 on a memory file system.
    const long long wchar = procFigure("/proc/self/io", "wchar") - wcharBefore;
    const long long disk = procFigure("/proc/self/io", "write_bytes") - diskBefore;
    const qint64 size = QFileInfo(log.logFilePath()).size();
    const TDayLogStats &s = log.stats();
    std::printf("full day: %lld lines, log %lld bytes (%.1f MB)\n", static_cast<long long>(lines),
                static_cast<long long>(size), size / 1e6);
    std::printf("  bytes written by the day log: %lld = %.3f x the log (%lld appends, %lld rewrites, %lld "
                "failures)\n",
                static_cast<long long>(s.bytesWritten), double(s.bytesWritten) / size,
                static_cast<long long>(s.appends), static_cast<long long>(s.rewrites),
                static_cast<long long>(s.writeFailures));
    std::printf("  bytes the process wrote (wchar): %lld = %.3f x; to storage (write_bytes): %lld = %.3f x\n",
                wchar, double(wchar) / size, disk, double(disk) / size);
    std::sort(writeMs.begin(), writeMs.end());
    // The check keeps the median index and back() valid when nothing was written. After the sort,
    // back() is the slowest write.
    if (!writeMs.empty())
        std::printf("  minute-mark writes (append + fdatasync): median %.2f ms, worst %.2f ms (%zu writes)\n",
                    writeMs[writeMs.size() / 2], writeMs.back(), writeMs.size());
    std::printf("  whole feed: %.2f s, %.2f us per line including the writes\n", seconds,
                seconds * 1e6 / lines);
    QFile f(log.logFilePath());
    // The lines were fed without their CR LF, so the file matches only if the log put the line
    // ends back.
    const bool equal =
        f.open(QIODevice::ReadOnly) && f.readAll() == QByteArrayView(day.data(), qsizetype(day.size()));
    std::printf("  file equals the lines fed: %s\n", equal ? "yes" : "NO");
}

// Writes a log of about `megabytes` MB of generated lines (the day repeated) for today.
QString makeLargeLog(const QString &folder, int megabytes) {
    const std::string day = generatedDay();
    const QString path = QDir(folder).filePath(DayCount::dayLogName(DayCount::fromDateTime(Noon)));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Widened before multiplying: 3000 MB is 3,000,000,000 bytes, more than a 32-bit int holds.
    const qint64 target = qint64(megabytes) * 1000 * 1000;
    qint64 written = 0;
    while (written < target) {
        // Whole lines only.
        const size_t cut =
            std::string_view(day.data(), size_t(std::min<qint64>(qint64(day.size()), target - written)))
                .rfind("\r\n");
        // If 100 bytes remain and the last CR LF among them starts at 80, 82 bytes are written.
        // Once the remainder holds no complete line the loop ends, leaving the file slightly under
        // the target.
        if (cut == std::string_view::npos)
            break;
        if (f.write(day.data(), qint64(cut) + 2) != qint64(cut) + 2)
            return {};
        written += qint64(cut) + 2;
    }
    // Pushes out QFile's buffer so that a late write error still gives the empty path main checks
    // for.
    if (!f.flush())
        return {};
    return path;
}

int continueLargeLog(const QString &folder) {
    // The clock source set in the parent does not carry over to this process.
    Clock::setSource([] { return Noon; });
    // VmHWM is a peak that does not fall when memory is freed, so it is read before opening, after
    // opening and after the write.
    const long long hwmBefore = procFigure("/proc/self/status", "VmHWM");
    QElapsedTimer timer;
    timer.start();
    TDayLog log(folder);
    log.open();
    const double openS = timer.nsecsElapsed() / 1e9;
    const qint64 size = QFileInfo(log.logFilePath()).size();
    const long long hwmAfterOpen = procFigure("/proc/self/status", "VmHWM");
    timer.restart();
    // The second line is a time line one minute after Noon on the same day. The timing covers both
    // lines.
    for (const char *line : {"Position  : 52 N 4 E", "UTC Time  : 12:01:00 07.03.16"}) {
        log.append(QByteArrayView(line));
        log.minuteMark(QByteArrayView(line), true);
    }
    const double writeMs = timer.nsecsElapsed() / 1e6;
    const long long hwm = procFigure("/proc/self/status", "VmHWM");
    std::printf("start with an existing %.1f MB log: %lld lines continued in %.2f s\n", size / 1e6,
                static_cast<long long>(log.lines().count()), openS);
    // The kernel's kB are 1024 bytes and the MB printed are 10^6, so 102400 kB shows as 104.9 MB.
    std::printf("  peak resident memory: %.1f MB = %.3f x the file (%.1f MB before opening, %.1f MB after)\n",
                hwm * 1024 / 1e6, hwm * 1024.0 / size, hwmBefore * 1024 / 1e6, hwmAfterOpen * 1024 / 1e6);
    std::printf("  first minute-mark write: %.2f ms (%lld appends, %lld rewrites)%s\n", writeMs,
                static_cast<long long>(log.stats().appends), static_cast<long long>(log.stats().rewrites),
                log.failing() ? " FAILED" : "");
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as an argument, so the child's call has exactly three.
    if (args.size() == 3 && args[1] == QLatin1String("--start"))
        return continueLargeLog(args[2]);
    const int megabytes = args.size() > 1 ? args[1].toInt() : 500;

    Clock::setSource([] { return Noon; });
    {
        // The inner scope deletes the first day's folder before the large log is written.
        QTemporaryDir temp;
        feedDay(temp.path());
    }
    QTemporaryDir temp;
    if (makeLargeLog(temp.path(), megabytes).isEmpty()) {
        std::printf("cannot write the large log\n");
        return 1;
    }
    // The child writes to the same output, so text still buffered here could otherwise appear
    // after the child's.
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(app.applicationFilePath(), {QStringLiteral("--start"), temp.path()});
    // Waits without a time limit, since a large log may take long. `temp` must exist until the
    // child ends, because its destructor removes the log.
    child.waitForFinished(-1);
    return child.exitCode();
}
