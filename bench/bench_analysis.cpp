// Times the day log analysis on generated logs: one full day and 31 days, each against
// `wc -l` on the same files (the floor: reading the bytes and finding the line breaks),
// and its peak memory against the bytes read.
// Usage: bench_analysis [folder]   (default: a temporary folder filled by rxgen)
#include "LogAnalysis.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Tessmoor;

namespace {

const QDate FirstDay(2016, 3, 1);
constexpr int Days = 31;

QStringList dayNames(int days) {
    QStringList names;
    for (int d = 0; d < days; ++d)
        names.append(FirstDay.addDays(d).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_rx_data.txt"));
    return names;
}

qint64 bytesOf(const QString &folder, const QStringList &names) {
    qint64 total = 0;
    for (const QString &n : names)
        total += QFileInfo(folder + n).size();
    return total;
}

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// CPU time of this thread: what the analysis costs, apart from other load on the machine.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QList<double> timeAnalysis(const QString &folder, const QStringList &names, int runs, qsizetype *lines,
                           QList<double> *cpu) {
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double cpu0 = threadCpuMs();
        t.start();
        const TAnalysisResult r = analyseLogs(names, folder);
        ms.append(t.nsecsElapsed() / 1e6);
        cpu->append(threadCpuMs() - cpu0);
        *lines = r.lineCount;
    }
    return ms;
}

QList<double> timeWc(const QString &folder, const QStringList &names, int runs) {
    QStringList paths;
    for (const QString &n : names)
        paths.append(folder + n);
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess wc;
        QElapsedTimer t;
        t.start();
        wc.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + paths);
        wc.waitForFinished(-1);
        ms.append(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

// Run in a fresh process, so that no earlier run's freed memory hides this one's peak.
qint64 peakInChild(const QString &folder, int days) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), folder, QString::number(days)});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLongLong();
}

int peakMode(const QString &folder, int days) {
    const qint64 before = statusKb("VmRSS");
    const TAnalysisResult r = analyseLogs(dayNames(days), folder);
    std::printf("%lld\n", static_cast<long long>(statusKb("VmHWM") - before));
    return r.lineCount > 0 ? 0 : 1;
}

void report(const char *what, const QString &folder, const QStringList &names, int runs) {
    qsizetype lines = 0;
    QList<double> firstCpu, cpu;
    // The first run of a process also pays for fresh memory; later ones (the window's
    // reloads) reuse it.
    const QList<double> first = timeAnalysis(folder, names, 1, &lines, &firstCpu);
    const QList<double> ms = timeAnalysis(folder, names, runs, &lines, &cpu);
    const QList<double> wc = timeWc(folder, names, runs);
    const qint64 bytes = bytesOf(folder, names);
    const qint64 peakKb = peakInChild(folder, int(names.size()));
    const double best = *std::min_element(ms.begin(), ms.end());
    const double wcBest = *std::min_element(wc.begin(), wc.end());
    std::printf("%s: %lld lines, %.1f MB\n", what, static_cast<long long>(lines), bytes / 1e6);
    std::printf("  analysis  first %8.1f ms (cpu %.1f)  then best %8.1f ms  median %8.1f ms (cpu best %.1f, median %.1f; %d runs)\n",
                first[0], firstCpu[0], best, median(ms), *std::min_element(cpu.begin(), cpu.end()), median(cpu), runs);
    std::printf("  wc -l     best %8.1f ms  median %8.1f ms\n", wcBest, median(wc));
    std::printf("  ratio to wc -l: best %.1fx, median %.1fx\n", best / wcBest, median(ms) / median(wc));
    std::printf("  peak memory above start: %.1f MB = %.2f x bytes read\n", peakKb / 1024.0,
                peakKb * 1024.0 / double(bytes));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QStringLiteral("--peak"))
        return peakMode(args.value(2), args.value(3).toInt());

    QTemporaryDir temporary;
    const QString folder = QDir(args.size() > 1 ? args[1] : temporary.path()).absolutePath() + u'/';
    if (!QFileInfo::exists(folder + dayNames(Days).constLast())) {
        std::printf("Generating %d days of logs in %s ...\n", Days, qPrintable(folder));
        std::fflush(stdout);
        QProcess gen;
        gen.setProcessChannelMode(QProcess::ForwardedChannels);
        gen.start(QStringLiteral(RXGEN_EXE),
                  {QStringLiteral("--start"), FirstDay.toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
                   QStringLiteral("--duration"), QStringLiteral("%1d").arg(Days), QStringLiteral("--days-dir"),
                   folder, QStringLiteral("--drop-seconds"), QStringLiteral("0.0005"),
                   QStringLiteral("--drop-minute-marks"), QStringLiteral("0.005"), QStringLiteral("--malformed"),
                   QStringLiteral("0.0005")});
        if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
            std::fprintf(stderr, "rxgen failed\n");
            return 1;
        }
    }
    report("one day", folder, dayNames(1), 9);
    report("31 days", folder, dayNames(Days), 3);
    return 0;
}
