// Times Corvaine's --start-at search (and the From box's) on large captures, in this process:
// the search on a freshly indexed capture, and the whole answer to a change of the capture on
// disk while it is replayed (indexed afresh, the start searched again), against the index
// alone. A capture without any time line is where the search can prove nothing early.
// Usage: bench_startsearch [folder]   (default: a temporary folder filled by rxgen; the 2 GB
// capture takes a minute to generate and stays in a named folder for the next run)
#include "Capture.h"
#include "LineReplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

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

template <class F> double cpuMsOf(F &&f) {
    const double start = threadCpuMs();
    f();
    return threadCpuMs() - start;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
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
