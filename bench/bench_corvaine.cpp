// Times Corvaine's start on large captures and measures its memory: the real program on the
// offscreen platform, sending at once into a pseudo-terminal. For each capture: the time from
// the program's start to the first byte at the far end, and the peak resident memory (VmHWM)
// after some seconds of sending, against the capture's size. A one-minute capture shows what
// the program costs on its own.
// Usage: bench_corvaine [folder]   (default: a temporary folder filled by rxgen)
#include "PtyPair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <poll.h>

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

bool generate(const QString &path, const QString &duration) {
    if (QFileInfo::exists(path))
        return true;
    QProcess rxgen;
    rxgen.start(QStringLiteral(RXGEN_EXE),
                {QStringLiteral("--start"), QStringLiteral("2016-03-07T12:00:00"),
                 QStringLiteral("--duration"), duration, QStringLiteral("--out"), path});
    return rxgen.waitForFinished(600000) && rxgen.exitCode() == 0;
}

struct TResult {
    double firstByteMs = -1;
    qint64 peakKb = -1;
    qint64 bursts = 0;
};

TResult measure(const QString &capture, const QString &configDir, int sendSeconds) {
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
    corvaine.start(QStringLiteral(CORVAINE_EXE),
                   {QStringLiteral("--port"), pty.slavePath(), QStringLiteral("--send"),
                    QStringLiteral("--speed"), QStringLiteral("10"), QStringLiteral("--replay"), capture});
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
                wire.append(buf, n);
            }
        }
    }
    QElapsedTimer sending;
    sending.start();
    while (sending.elapsed() < sendSeconds * 1000) {
        wire += pty.read(1 << 20, 50);
        result.peakKb = qMax(result.peakKb, statusKb(pid, "VmHWM:"));
    }
    result.bursts = wire.count("UTC Time");
    corvaine.terminate(); // SIGTERM: closes the window as Close would
    if (!corvaine.waitForFinished(10000))
        corvaine.kill();
    return result;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    const QString config = temp.filePath(QStringLiteral("config"));
    struct TCase {
        const char *name;
        const char *duration;
    };
    const TCase cases[] = {{"one minute", "1m"}, {"full day", "1d"}, {"100 MB", "110h"}};
    std::printf("%-12s %10s %14s %14s %8s %12s\n", "capture", "MB", "first byte ms", "peak RSS MB", "x size",
                "bursts in 3 s");
    for (const TCase &c : cases) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("capture-%1.txt").arg(QLatin1String(c.duration)));
        if (!generate(path, QLatin1String(c.duration))) {
            std::fprintf(stderr, "rxgen failed for %s\n", qPrintable(path));
            return 1;
        }
        const double mb = QFileInfo(path).size() / 1e6;
        const TResult r = measure(path, config, 3);
        const double peakMb = r.peakKb / 1024.0;
        const double sizeMb = QFileInfo(path).size() / 1048576.0;
        std::printf("%-12s %10.1f %14.0f %14.1f %8s %12lld\n", c.name, mb, r.firstByteMs, peakMb,
                    sizeMb >= 1 ? qPrintable(QString::number(peakMb / sizeMb, 'f', 2)) : "-",
                    static_cast<long long>(r.bursts));
        std::fflush(stdout);
    }
    std::printf(
        "first byte: from the program's start to the first byte at the far end (its first tick comes\n"
        "after one tick interval, 100 ms at --speed 10); peak RSS: VmHWM while sending.\n");
    return 0;
}
