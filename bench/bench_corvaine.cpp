// Times Corvaine's start on large captures and measures its memory: the real program on the
// offscreen platform (and headless for the largest), sending at once into a pseudo-terminal.
// For each capture: the time from the program's start to the first byte at the far end, and
// the peak resident memory (VmHWM) after some seconds of sending, against the capture's size.
// A one-minute capture shows what the program costs on its own. Then the bursts a second the
// headless program sends at --speed 10, 100, 500 and 1000, counted at the far end over 5 s.
// With --start-search, only the --start-at search (and the From box's), in this process: the
// search on a freshly indexed capture, and the whole answer to a change of the capture on disk
// while it is replayed (indexed afresh, the start searched again), against the index alone; a
// capture without any time line is where the search can prove nothing early.
// Usage: bench_corvaine [--start-search] [folder]   (default: a temporary folder filled by
// rxgen; the 2 GB capture takes a minute to generate and stays in a named folder for the next
// run)
#include "Capture.h"
#include "LineReplay.h"
#include "PtyPair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Kilobytes from /proc/<pid>/status ("VmRSS", "VmHWM").
qint64 statusKb(qint64 pid, const char *field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Processor time the process has used so far (user and system), in milliseconds: the cost of
// a start apart from other load on the machine.
double processCpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

bool generate(const QString &path, const QString &duration) {
    if (QFileInfo::exists(path))
        return true;
    QProcess rxgen;
    rxgen.start(QStringLiteral(RXGEN_EXE),
                {QStringLiteral("--start"), QStringLiteral("2016-03-07T12:00:00"),
                 QStringLiteral("--duration"), duration, QStringLiteral("--out"), path});
    return rxgen.waitForFinished(600000) && rxgen.exitCode() == 0;
}

// A capture of satellite lines only, about `mb` megabytes.
bool generateWithoutTimes(const QString &path, int mb) {
    if (QFileInfo::exists(path))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int n = 0; n < 10000; ++n)
        block += "Sat level : 5,8,0,6,9," + QByteArray::number(n % 10) + "\r\n";
    while (f.size() < qint64(mb) * 1000000)
        if (f.write(block) != block.size())
            return false;
    return true;
}

// CPU milliseconds of this thread: the cost of a step apart from other load on the machine.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct TResult {
    double firstByteMs = -1;
    double firstByteCpuMs = -1;
    qint64 peakKb = -1;
    qint64 bursts = 0;
    double seconds = 0;
};

TResult measure(const QString &capture, const QString &configDir, int sendSeconds, const QStringList &extra,
                const QString &speed = QStringLiteral("10")) {
    TResult result;
    TPtyPair pty;
    if (!pty.isValid())
        return result;
    QProcess corvaine;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    corvaine.setProcessEnvironment(env);
    corvaine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    const QStringList arguments = QStringList{QStringLiteral("--port"),
                                              pty.slavePath(),
                                              QStringLiteral("--send"),
                                              QStringLiteral("--speed"),
                                              speed,
                                              QStringLiteral("--replay"),
                                              capture} +
                                  extra;
    corvaine.start(QStringLiteral(CORVAINE_EXE), arguments);
    if (!corvaine.waitForStarted(10000))
        return result;
    const qint64 pid = corvaine.processId();
    QByteArray wire;
    while (clock.elapsed() < 30000 && wire.isEmpty()) {
        pollfd p{pty.masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            char buf[4096];
            const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
            if (n > 0) {
                result.firstByteMs = clock.nsecsElapsed() / 1e6;
                result.firstByteCpuMs = processCpuMs(pid);
                wire.append(buf, n);
            }
        }
    }
    QElapsedTimer sending;
    sending.start();
    // Half a second to settle, then the bursts of the rest are counted.
    while (sending.elapsed() < 500)
        wire += pty.read(1 << 20, 20);
    wire.clear();
    sending.restart();
    while (sending.elapsed() < sendSeconds * 1000) {
        wire += pty.read(1 << 20, 20);
        result.peakKb = qMax(result.peakKb, statusKb(pid, "VmHWM:"));
        const qsizetype whole = wire.lastIndexOf('\n') + 1;
        result.bursts += wire.left(whole).count("UTC Time");
        wire.remove(0, whole);
    }
    result.seconds = sending.elapsed() / 1000.0;
    corvaine.terminate(); // SIGTERM: closes the window as Close would
    if (!corvaine.waitForFinished(10000))
        corvaine.kill();
    return result;
}

template <class F> double cpuMsOf(F &&f) {
    const double start = threadCpuMs();
    f();
    return threadCpuMs() - start;
}

// The --start-at search on the captures of `folder`: a table on standard output.
int startSearch(const QString &folder) {
    struct TCase {
        const char *name;
        const char *duration; // nullptr: satellite lines only
        const char *startAt;
    };
    // The captures run from 12:00:00: 12:10:00 lies ten minutes in, 11:58:00 near the end of
    // their first day, 12:00:00 on a capture without time lines is found nowhere.
    const TCase cases[] = {{"day, early", "1d", "12:10:00"},       {"day, late", "1d", "11:58:00"},
                           {"100 MB, late", "110h", "11:58:00"},   {"2 GB, early", "91d", "12:10:00"},
                           {"2 GB, late", "91d", "11:58:00"},      {"100 MB, no times", nullptr, "12:00:00"},
                           {"2 GB, no times", nullptr, "12:00:00"}};
    std::printf("%-18s %8s %10s %10s %10s %12s\n", "capture", "MB", "lines", "index ms", "search ms",
                "change ms");
    for (const TCase &c : cases) {
        const bool big = QByteArray(c.name).startsWith("2 GB");
        const QString path =
            c.duration
                ? QDir(folder).filePath(QStringLiteral("capture-%1.txt").arg(QLatin1String(c.duration)))
                : QDir(folder).filePath(big ? QStringLiteral("no-times-2g.txt")
                                            : QStringLiteral("no-times-100m.txt"));
        if (!(c.duration ? generate(path, QLatin1String(c.duration))
                         : generateWithoutTimes(path, big ? 2000 : 100))) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            return 1;
        }
        const qint64 size = QFileInfo(path).size();
        const QTime startAt = QTime::fromString(QLatin1String(c.startAt), u"HH:mm:ss");
        Corvaine::TCapture capture;
        const double indexMs = cpuMsOf([&] { capture.load(path); });
        const double searchMs = cpuMsOf([&] { Corvaine::TLineReplay::findStart(capture, startAt); });
        const qsizetype lines = capture.size();
        capture.clear();

        // A replay from that time while the capture grows by a line: the next burst finds it
        // changed, indexes it afresh and searches its start again.
        Corvaine::TLineReplay replay;
        Corvaine::TReplayOptions options;
        options.startAt = startAt;
        replay.setOptions(options);
        replay.load(path);
        {
            QFile f(path);
            if (!f.open(QIODevice::Append) || f.write("Sat level : 1\r\n") != 15)
                return 1;
        }
        // The write fails at once: what is timed is the answer to the change, not the burst
        // (which, in a capture without time lines, is the whole capture).
        const double changeMs = cpuMsOf(
            [&] { replay.sendBurst([](const QByteArray &) { throw std::runtime_error("not sent"); }); });
        QFile::resize(path, size);
        std::printf("%-18s %8.1f %10lld %10.0f %10.1f %12.0f\n", c.name, size / 1e6,
                    static_cast<long long>(lines), indexMs, searchMs, changeMs);
        std::fflush(stdout);
    }
    std::printf("CPU milliseconds in this process. index: the capture's line index; search: the start\n"
                "for that time on the indexed capture; change: a burst's answer to the capture grown by\n"
                "a line on disk (indexed again, its start searched again).\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool searchOnly = arguments.removeAll(QStringLiteral("--start-search")) > 0;
    QTemporaryDir temp;
    const QString folder = arguments.isEmpty() ? temp.path() : arguments.first();
    QDir().mkpath(folder);
    if (searchOnly)
        return startSearch(folder);
    const QString config = temp.filePath(QStringLiteral("config"));
    struct TCase {
        const char *name;
        const char *duration;
        QStringList extra;
    };
    // The start time sought last: a second before the capture's end, found on its next day.
    const QStringList late{QStringLiteral("--start-at"), QStringLiteral("11:58:00")};
    const QStringList headless{QStringLiteral("--headless")};
    const TCase cases[] = {{"one minute", "1m", {}},         {"full day", "1d", {}},
                           {"100 MB", "110h", {}},           {"day, late", "1d", late},
                           {"100 MB, late", "110h", late},   {"2 GB", "91d", {}},
                           {"2 GB, hdless", "91d", headless}};
    std::printf("%-12s %8s %10s %10s %14s %10s %12s %8s %8s\n", "capture", "MB", "index ms", "seek ms",
                "first byte ms", "(cpu ms)", "peak RSS MB", "x size", "bursts");
    for (const TCase &c : cases) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("capture-%1.txt").arg(QLatin1String(c.duration)));
        if (!generate(path, QLatin1String(c.duration))) {
            std::fprintf(stderr, "rxgen failed for %s\n", qPrintable(path));
            return 1;
        }
        const double mb = QFileInfo(path).size() / 1e6;
        // In this process: the index of line starts, and the --start-at search over it.
        double cpu = threadCpuMs();
        Corvaine::TCapture capture;
        capture.load(path);
        const double indexMs = threadCpuMs() - cpu;
        double seekMs = 0;
        if (c.extra == late) {
            cpu = threadCpuMs();
            Corvaine::TLineReplay::findStart(capture, QTime::fromString(c.extra.last(), u"HH:mm:ss"));
            seekMs = threadCpuMs() - cpu;
        }
        capture.clear();
        // The real program.
        const TResult r = measure(path, config, 3, c.extra);
        const double peakMb = r.peakKb / 1024.0;
        const double sizeMb = QFileInfo(path).size() / 1048576.0;
        std::printf("%-12s %8.1f %10.0f %10.0f %14.0f %10.0f %12.1f %8s %8lld\n", c.name, mb, indexMs, seekMs,
                    r.firstByteMs, r.firstByteCpuMs, peakMb,
                    sizeMb >= 1 ? qPrintable(QString::number(peakMb / sizeMb, 'f', 2)) : "-",
                    static_cast<long long>(r.bursts));
        std::fflush(stdout);
    }
    std::printf(
        "index ms, seek ms: CPU time of indexing the capture and of the --start-at search, in this process;\n"
        "bursts: received in the 3 s after the first half second.\n"
        "first byte: from the program's start to the first byte at the far end, and the processor time\n"
        "the program used until then (its first tick comes\n"
        "after one tick interval, 100 ms at --speed 10); peak RSS: VmHWM while sending; \"late\": with\n"
        "--start-at 11:58:00, which the captures (from 12:00:00) reach near their end.\n\n");

    // The schedule: bursts a second at the far end, headless, on the day's capture (a shorter
    // one would wrap, and the tick that sends its last lines carries no time line to count).
    const QString day = QDir(folder).filePath(QStringLiteral("capture-1d.txt"));
    std::printf("%-8s %10s %10s %8s\n", "speed", "bursts", "per s", "off %");
    for (const char *speed : {"10", "100", "500", "1000"}) {
        const TResult r = measure(day, config, 5, headless, QLatin1String(speed));
        const double perSecond = r.bursts / r.seconds;
        const double want = QByteArray(speed).toDouble();
        std::printf("%-8s %10lld %10.1f %8.2f\n", speed, static_cast<long long>(r.bursts), perSecond,
                    100.0 * (perSecond - want) / want);
        std::fflush(stdout);
    }
    std::printf("bursts: received at the far end in 5 s, after half a second to settle.\n");
    return 0;
}
