// The headless Cardwyn's resident memory through a whole day of receiver output, sent over a
// pseudo-terminal at 1,000 bursts a second (a day's 86,400 bursts in about 90 s): the peak of
// each hour of the day and its processor time, then the start on that full day's log (continued)
// and a last hour.
// Usage: bench_daymemory [--speed BURSTS_PER_S] [--hours N] [--cardwyn PATH]
#include "PtyPair.h"
#include "ReceiverOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
qint64 statusKiB(qint64 pid, const char *field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("%1:\\s+(\\d+) kB").arg(QLatin1String(field)))
                       .match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The processor time the process has used, in seconds (user and system).
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// A port nobody listens on now, for the status page (its coverage reads the day log).
quint16 freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

QList<QByteArray> hourOfLines(int hour) {
    RxGen::TGeneratorOptions o;
    o.start = QDateTime(QDate(2016, 3, 7), QTime(0, 0), QTimeZone::utc()).addSecs(qint64(hour % 24) * 3600);
    o.durationSeconds = 3600;
    o.seed = 7;
    const std::string text = RxGen::generate(o);
    QList<QByteArray> lines = QByteArray::fromStdString(text).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        line.append('\n');
    return lines;
}

struct TRun {
    QProcess process;
    qint64 pid = 0;
};

bool start(TRun &run, const QString &exe, const QString &port, const QString &folder, const QString &config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), config);
    run.process.setProcessEnvironment(env);
    run.process.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("../cardwyn.err")),
                                     QIODevice::Append);
    run.process.start(exe, {QStringLiteral("--headless"), QStringLiteral("--port"), port,
                            QStringLiteral("--log-dir"), folder, QStringLiteral("--http"),
                            QStringLiteral("127.0.0.1:%1").arg(freePort())});
    if (!run.process.waitForStarted(10000))
        return false;
    run.pid = run.process.processId();
    // Until the port is open and the day log read.
    QThread::msleep(1500);
    return true;
}

// Sends `hours` hours from `firstHour` on at `speed` bursts a second; prints each hour's peak.
bool sendHours(TPtyPair &pty, const TRun &run, int firstHour, int hours, double speed) {
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    for (int h = firstHour; h < firstHour + hours; ++h) {
        const QList<QByteArray> lines = hourOfLines(h);
        const qint64 hourStart = clock.nsecsElapsed();
        qint64 peak = 0;
        for (int second = 0; second < 3600; ++second) {
            const qsizetype from = lines.size() * second / 3600, to = lines.size() * (second + 1) / 3600;
            QByteArray burst;
            for (qsizetype i = from; i < to; ++i)
                burst += lines[i];
            // Each burst at its time; one that is late goes at once.
            const qint64 due = qint64(double(sent) * 1e9 / speed);
            while (clock.nsecsElapsed() < due)
                QThread::usleep(200);
            if (!pty.write(burst))
                return false;
            pty.read(1 << 16, 0);
            ++sent;
            if (second % 100 == 0)
                peak = std::max(peak, statusKiB(run.pid, "VmRSS"));
        }
        peak = std::max(peak, statusKiB(run.pid, "VmRSS"));
        std::printf("  hour %02d: peak RSS %6.1f MiB  (%.0f bursts/s)\n", h % 24, peak / 1024.0,
                    3600e9 / double(clock.nsecsElapsed() - hourStart));
        std::fflush(stdout);
    }
    return true;
}

bool stop(TRun &run) {
    const qint64 hwm = statusKiB(run.pid, "VmHWM");
    const double cpu = cpuSeconds(run.pid);
    run.process.terminate();
    if (!run.process.waitForFinished(30000))
        return false;
    std::printf("  high-water mark %6.1f MiB, processor time %.2f s, exit status %d\n", hwm / 1024.0, cpu,
                run.process.exitCode());
    return true;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    double speed = 1000;
    int hours = 24;
    QString exe = QStringLiteral(CARDWYN_EXE);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--speed"))
            speed = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--hours"))
            hours = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--cardwyn"))
            exe = args[i + 1];
    }
    if (speed <= 0 || hours <= 0) {
        std::fprintf(stderr, "usage: bench_daymemory [--speed BURSTS_PER_S] [--hours N] [--cardwyn PATH]\n");
        return 2;
    }
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("logs")),
                  config = temp.filePath(QStringLiteral("config"));
    QDir().mkpath(folder);
    QDir().mkpath(config);
    TPtyPair pty;
    if (!pty.isValid())
        return 1;

    std::printf("%s, %g bursts a second\n", qPrintable(exe), speed);
    std::printf("a day from 00:00 (%d hours of the receiver's output):\n", hours);
    TRun first;
    if (!start(first, exe, pty.slavePath(), folder, config))
        return 1;
    std::printf("  idle:    RSS %6.1f MiB\n", statusKiB(first.pid, "VmRSS") / 1024.0);
    if (!sendHours(pty, first, 0, hours, speed) || !stop(first))
        return 1;
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files);
    const qint64 logBytes = logs.isEmpty() ? 0 : QFileInfo(QDir(folder).filePath(logs.first())).size();
    std::printf("  day log %.1f MB\n", logBytes / 1e6);

    std::printf("started again on that day log (continued), one more hour:\n");
    TRun again;
    if (!start(again, exe, pty.slavePath(), folder, config))
        return 1;
    std::printf("  after start: RSS %6.1f MiB\n", statusKiB(again.pid, "VmRSS") / 1024.0);
    if (!sendHours(pty, again, 0, 1, speed) || !stop(again))
        return 1;
    return 0;
}
