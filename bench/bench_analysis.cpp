// Times the day log analysis on generated logs: one full day and 31 days, each against
// `wc -l` on the same files (the floor: reading the bytes and finding the line breaks),
// and its peak memory against the bytes read.
// Also `Tessmoor --report`, `--days` and `--events` as whole processes against `wc -l`,
// and logs whose time lines jump back and forth at growing sizes; `--verify` of 31 sealed days
// against `sha256sum` of the same files, and `--proof` of 31 days.
// Usage: bench_analysis [FOLDER]   (default: a temporary folder filled by rxgen)
//        bench_analysis --modes [FOLDER [OTHER-TESSMOOR]]   (the six modes on jumping times)
#include "LogAnalysis.h"
#include "SealRecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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
#include <map>

using namespace Tessmoor;

namespace {

const QDate FirstDay(2016, 3, 1);
constexpr int Days = 31;

QStringList dayNames(int days) {
    QStringList names;
    for (int d = 0; d < days; ++d)
        names.append(FirstDay.addDays(d).toString(QStringLiteral("yyyy-MM-dd")) +
                     QStringLiteral("_rx_data.txt"));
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

// CPU time of this process, all threads: what the analysis costs, apart from other load
// on the machine.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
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

// Whole-process wall time of a program, start to exit, as a user at a prompt sees it.
QList<double> timeProcess(const QString &program, const QStringList &arguments, int runs) {
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        process.start(program, arguments);
        process.waitForFinished(-1);
        ms.append(t.nsecsElapsed() / 1e6);
        if (process.exitCode() != 0)
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
    }
    return ms;
}

QStringList pathsOf(const QString &folder, const QStringList &names) {
    QStringList paths;
    for (const QString &n : names)
        paths.append(folder + n);
    return paths;
}

QList<double> timeWc(const QString &folder, const QStringList &names, int runs) {
    return timeProcess(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + pathsOf(folder, names),
                       runs);
}

// `Tessmoor --report` and `--days` as whole processes against `wc -l` on the same files.
void reportCommands(const char *what, const QString &folder, const QStringList &names, int runs) {
    const QStringList paths = pathsOf(folder, names);
    const QList<double> wc = timeWc(folder, names, runs);
    const double wcBest = *std::min_element(wc.begin(), wc.end());
    std::printf("%s, whole process (best of %d):  wc -l %.1f ms\n", what, runs, wcBest);
    for (const char *option : {"--report", "--days", "--events"}) {
        const QList<double> ms =
            timeProcess(QStringLiteral(TESSMOOR_EXE), QStringList{QString::fromLatin1(option)} + paths, runs);
        const double best = *std::min_element(ms.begin(), ms.end());
        std::printf("  Tessmoor %-9s best %8.1f ms  median %8.1f ms  = %.2fx wc -l (best), %.2fx (median)\n",
                    option, best, median(ms), best / wcBest, median(ms) / median(wc));
    }
}

// Seals as the monitor writes them, a record a minute, for logs that have none yet.
void writeSeals(const QString &folder, const QStringList &names) {
    // Each day's first record follows the day before, as the monitor chains them.
    QByteArray chain = Seal::NoPrevious, after = Seal::NoPrevious;
    for (const QString &name : names) {
        const QString sealPath = folder + Seal::sealNameFor(name);
        if (QFileInfo::exists(sealPath))
            return;
        QFile log(folder + name);
        if (!log.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = log.readAll();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray seal, prev = chain;
        qsizetype done = 0;
        for (qsizetype at = bytes.indexOf(":00 "); done < bytes.size(); at = bytes.indexOf(":00 ", at + 1)) {
            const qsizetype end = at < 0 ? bytes.size() : bytes.indexOf('\n', at) + 1;
            if (end <= done)
                continue;
            hash.addData(QByteArrayView(bytes).sliced(done, end - done));
            done = end;
            Seal::TRecord r;
            r.time = "2016-03-07T00:00:00.000Z";
            r.at = "minute";
            r.bytes = done;
            r.sha256 = hash.result().toHex();
            r.prev = prev;
            if (seal.isEmpty())
                r.after = after;
            const QByteArray line = Seal::formatRecord(r);
            seal += line + '\n';
            prev = Seal::lineDigest(line);
            if (at < 0)
                break;
        }
        QFile out(sealPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(seal);
        chain = prev;
        after = Seal::dateOfName(name).toString(Qt::ISODate).toLatin1();
    }
}

// `Tessmoor --verify` of sealed days against `sha256sum` of the same files, and `--proof`.
void sealCommands(const QString &folder, const QStringList &names, int runs) {
    writeSeals(folder, names);
    const QStringList paths = pathsOf(folder, names);
    const QList<double> sums = timeProcess(QStringLiteral("sha256sum"), paths, runs);
    const QList<double> verify =
        timeProcess(QStringLiteral(TESSMOOR_EXE), QStringList{QStringLiteral("--verify")} + paths, runs);
    const double sumBest = *std::min_element(sums.begin(), sums.end());
    const double verifyBest = *std::min_element(verify.begin(), verify.end());
    std::printf(
        "%lld sealed days (best of %d): sha256sum %.1f ms, Tessmoor --verify %.1f ms (median %.1f ms) = "
        "%.2fx sha256sum\n",
        static_cast<long long>(names.size()), runs, sumBest, verifyBest, median(verify),
        verifyBest / sumBest);
    const QList<double> proof = timeProcess(
        QStringLiteral(TESSMOOR_EXE),
        QStringList{QStringLiteral("--proof"), QDir::temp().filePath(QStringLiteral("bench-proof.pdf"))} +
            paths,
        runs);
    std::printf("Tessmoor --proof of %lld days: best %.1f ms, median %.1f ms\n",
                static_cast<long long>(names.size()), *std::min_element(proof.begin(), proof.end()),
                median(proof));
}

// A day log whose time lines jump back and forth: minutes of the morning and the evening
// alternate, so nearly every point lands before the one made last.
void writeOutOfOrder(const QString &path, int minutes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray out;
    for (int m = 0; m < minutes; ++m) {
        const int minuteOfDay = (m % 2 == 0) ? 720 + m / 2 : 719 - m / 2;
        for (int s = 0; s < 60; ++s) {
            char line[160];
            const int n = std::snprintf(line, sizeof line,
                                        "UTC Time  : %02d:%02d:%02d 07/03/16\r\nPDOP      :  3\r\n"
                                        "Sat PRN   : 12,05,07,09,00,00\r\nSat level : 5,3,6,4,0,0\r\n"
                                        "Fix, Mode : 3D , Fine\r\n",
                                        minuteOfDay / 60, minuteOfDay % 60, s);
            out.append(line, n);
        }
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

// Time per megabyte stays flat as the input grows: no pattern is worse than linear.
void reportOutOfOrder(const QString &folder) {
    std::printf("out-of-order time lines (morning and evening minutes alternating):\n");
    for (int minutes : {360, 720, 1440}) {
        const QString name = QStringLiteral("out-of-order-%1.txt").arg(minutes);
        writeOutOfOrder(folder + name, minutes);
        QList<double> cpu;
        qsizetype lines = 0;
        const QList<double> ms = timeAnalysis(folder, {name}, 3, &lines, &cpu);
        const double best = *std::min_element(ms.begin(), ms.end());
        const double mb = QFileInfo(folder + name).size() / 1e6;
        std::printf("  %5.1f MB, %lld lines: best %7.1f ms, %.2f ms per MB\n", mb,
                    static_cast<long long>(lines), best, best / mb);
        QFile::remove(folder + name);
    }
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
    std::printf("  analysis  first %8.1f ms (cpu %.1f)  then best %8.1f ms  median %8.1f ms (cpu best %.1f, "
                "median %.1f; %d runs)\n",
                first[0], firstCpu[0], best, median(ms), *std::min_element(cpu.begin(), cpu.end()),
                median(cpu), runs);
    std::printf("  wc -l     best %8.1f ms  median %8.1f ms\n", wcBest, median(wc));
    std::printf("  ratio to wc -l: best %.1fx, median %.1fx\n", best / wcBest, median(ms) / median(wc));
    std::printf("  peak memory above start: %.1f MB = %.2f x bytes read\n", peakKb / 1024.0,
                peakKb * 1024.0 / double(bytes));
}

struct TProcessRun {
    double ms = 0;
    double cpuMs = 0;  // processor time, user and system, of all its threads
    double peakMb = 0; // the child's highest resident memory
};

// A whole process, its output thrown away: wall time and peak memory, as a user sees them.
// GNU time gives the peak: a child spawned from this process would carry this process's
// own peak into its figure.
TProcessRun runProcess(const QString &program, const QStringList &arguments) {
    QTemporaryDir dir;
    const QString peakFile = dir.filePath(QStringLiteral("peak"));
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M %U %S"), QStringLiteral("-o"),
                              peakFile, program} +
                      arguments);
    process.waitForFinished(-1);
    TProcessRun run;
    run.ms = t.nsecsElapsed() / 1e6;
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> figures = peak.readAll().trimmed().split('\n').constLast().split(' ');
        run.peakMb = figures.value(0).toDouble() / 1024.0;
        run.cpuMs = (figures.value(1).toDouble() + figures.value(2).toDouble()) * 1000.0;
    }
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(arguments.value(0)));
    return run;
}

// The bursts of `from` (each begins at its time line) with the first and second halves
// taken in turn, burst by burst: the time jumps half the period back and forth every second.
void writeJumping(const QString &from, const QString &to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    const QByteArray all = in.readAll();
    QList<qsizetype> starts;
    for (qsizetype at = all.indexOf("UTC Time"); at >= 0; at = all.indexOf("UTC Time", at + 1))
        starts.append(at);
    starts.append(all.size());
    out.write(all.left(starts[0]));
    const qsizetype bursts = starts.size() - 1, half = bursts / 2;
    auto burst = [&](qsizetype i) { out.write(all.mid(starts[i], starts[i + 1] - starts[i])); };
    for (qsizetype i = 0; i < half; ++i) {
        burst(i);
        burst(half + i);
    }
    for (qsizetype i = 2 * half; i < bursts; ++i)
        burst(i);
}

void joinFiles(const QStringList &paths, const QString &to) {
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return;
    for (const QString &path : paths) {
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            out.write(in.readAll());
    }
}

int modesMode(const QString &folder, const QString &other) {
    QStringList programs{QStringLiteral(TESSMOOR_EXE)};
    if (!other.isEmpty())
        programs.append(other);
    const QStringList week = pathsOf(folder, dayNames(7));
    QStringList reversed = week;
    std::reverse(reversed.begin(), reversed.end());
    const QString inOrder = folder + QStringLiteral("bench-in-order.txt");
    joinFiles(week, inOrder);
    writeJumping(inOrder, folder + QStringLiteral("bench-jumping.txt"));
    joinFiles(reversed, folder + QStringLiteral("bench-reversed.txt"));
    const QStringList sets{QStringLiteral("in-order"), QStringLiteral("jumping"), QStringLiteral("reversed")};
    const char *modes[] = {"--report", "--csv", "--days", "--events", "--satellites", "--minutes"};
    constexpr int Rounds = 5;
    std::printf("a week (%.0f MB) as one file, best of %d rounds, programs and sets taken in turn:\n",
                QFileInfo(inOrder).size() / 1e6, Rounds);
    std::printf("  %-13s %-10s %10s %10s %10s %8s %8s %9s\n", "mode", "program", "in order", "jumping",
                "reversed", "jump/in", "rev/in", "peak MB");
    for (const char *mode : modes) {
        std::map<std::pair<int, int>, TProcessRun> best;
        for (int round = 0; round < Rounds; ++round)
            for (int set = 0; set < sets.size(); ++set)
                for (int p = 0; p < programs.size(); ++p) {
                    const TProcessRun run =
                        runProcess(programs[p], {QString::fromLatin1(mode),
                                                 folder + QStringLiteral("bench-%1.txt").arg(sets[set])});
                    TProcessRun &b = best[{p, set}];
                    if (round == 0 || run.ms < b.ms)
                        b.ms = run.ms;
                    b.peakMb = std::max(b.peakMb, run.peakMb);
                }
        for (int p = 0; p < programs.size(); ++p) {
            const double in = best[{p, 0}].ms, jump = best[{p, 1}].ms, rev = best[{p, 2}].ms;
            std::printf("  %-13s %-10s %8.1f ms %7.1f ms %7.1f ms %7.2fx %7.2fx %9.1f\n", mode,
                        p == 0 ? "this" : "other", in, jump, rev, jump / in, rev / in,
                        std::max({best[{p, 0}].peakMb, best[{p, 1}].peakMb, best[{p, 2}].peakMb}));
        }
    }
    const QStringList month = pathsOf(folder, dayNames(Days));
    std::printf("%d days as %d files, best of %d rounds, wc -l and the programs taken in turn\n"
                "(processor time as GNU time gives it, to 10 ms):\n",
                Days, Days, Rounds);
    const char *monthModes[] = {"--report", "--days", "--events", "--csv", "--satellites"};
    constexpr int MonthModes = int(std::size(monthModes));
    // Best wall and best processor time, each over the rounds; -1 is wc -l.
    std::map<std::pair<int, int>, TProcessRun> best;
    auto keep = [&](std::pair<int, int> key, const TProcessRun &run, bool first) {
        TProcessRun &b = best[key];
        b.ms = first ? run.ms : std::min(b.ms, run.ms);
        b.cpuMs = first ? run.cpuMs : std::min(b.cpuMs, run.cpuMs);
        b.peakMb = std::max(b.peakMb, run.peakMb);
    };
    for (int round = 0; round < Rounds; ++round)
        for (int m = 0; m < MonthModes; ++m) {
            keep({-1, m}, runProcess(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + month),
                 round == 0);
            for (int p = 0; p < programs.size(); ++p)
                keep({p, m}, runProcess(programs[p], QStringList{QString::fromLatin1(monthModes[m])} + month),
                     round == 0);
        }
    TProcessRun wc = best[{-1, 0}];
    for (int m = 1; m < MonthModes; ++m) {
        wc.ms = std::min(wc.ms, best[{-1, m}].ms);
        wc.cpuMs = std::min(wc.cpuMs, best[{-1, m}].cpuMs);
    }
    std::printf("  wc -l                  %7.1f ms, processor %7.1f ms\n", wc.ms, wc.cpuMs);
    for (int m = 0; m < MonthModes; ++m)
        for (int p = 0; p < programs.size(); ++p) {
            const TProcessRun &run = best[{p, m}];
            std::printf("  %-13s %-6s %7.1f ms, processor %7.1f ms, %6.1f MB = %.2fx wc -l wall, %.2fx its "
                        "processor (%.2fx --report wall)\n",
                        monthModes[m], p == 0 ? "this" : "other", run.ms, run.cpuMs, run.peakMb,
                        run.ms / wc.ms, run.cpuMs / std::max(wc.cpuMs, 1.0), run.ms / best[{p, 0}].ms);
        }
    for (const QString &set : sets)
        QFile::remove(folder + QStringLiteral("bench-%1.txt").arg(set));
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QStringLiteral("--peak"))
        return peakMode(args.value(2), args.value(3).toInt());
    const bool modes = args.value(1) == QStringLiteral("--modes");
    // A FOLDER is filled with 680 MB of logs: an option mistyped (or --help) must not become one.
    const QStringList rest = args.mid(modes ? 2 : 1);
    if (rest.size() > (modes ? 2 : 1) ||
        std::any_of(rest.begin(), rest.end(), [](const QString &a) { return a.startsWith(u'-'); })) {
        std::fprintf(stderr, "usage: bench_analysis [FOLDER]\n"
                             "       bench_analysis --modes [FOLDER [OTHER-TESSMOOR]]\n"
                             "FOLDER: the day logs to time, generated there by rxgen when missing\n");
        return 2;
    }

    QTemporaryDir temporary;
    const QString folderArgument = args.value(modes ? 2 : 1);
    const QString folder =
        QDir(!folderArgument.isEmpty() ? folderArgument : temporary.path()).absolutePath() + u'/';
    if (!QFileInfo::exists(folder + dayNames(Days).constLast())) {
        std::printf("Generating %d days of logs in %s ...\n", Days, qPrintable(folder));
        std::fflush(stdout);
        QProcess gen;
        gen.setProcessChannelMode(QProcess::ForwardedChannels);
        gen.start(QStringLiteral(RXGEN_EXE),
                  {QStringLiteral("--start"), FirstDay.toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
                   QStringLiteral("--duration"), QStringLiteral("%1d").arg(Days),
                   QStringLiteral("--days-dir"), folder, QStringLiteral("--drop-seconds"),
                   QStringLiteral("0.0005"), QStringLiteral("--drop-minute-marks"), QStringLiteral("0.005"),
                   QStringLiteral("--malformed"), QStringLiteral("0.0005")});
        if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
            std::fprintf(stderr, "rxgen failed\n");
            return 1;
        }
    }
    if (modes)
        return modesMode(folder, args.value(3));
    report("one day", folder, dayNames(1), 9);
    report("31 days", folder, dayNames(Days), 3);
    reportCommands("one day", folder, dayNames(1), 9);
    reportCommands("31 days", folder, dayNames(Days), 5);
    reportOutOfOrder(folder);
    sealCommands(folder, dayNames(Days), 3);
    return 0;
}
