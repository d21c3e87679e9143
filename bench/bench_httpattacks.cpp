// The status server under the attacks a peer can make, on the real headless Cardwyn on
// loopback: for each, the monitor's resident memory idle, at the peak and afterwards, and how
// many requests of a normal poller (one every 250 ms on a fresh connection) were answered.
// Usage: bench_httpattacks [SECONDS]   (how long the holding attacks last; 20 by default)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
qint64 residentKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto m =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

int connectTo(quint16 port, bool nonBlocking) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit = {2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// One GET /status.json with Connection: close; true for a 200 within 2 s.
bool poll200(quint16 port) {
    const int fd = connectTo(port, false);
    if (fd < 0)
        return false;
    const QByteArray ask = "GET /status.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(fd, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL);
    char buffer[64] = {};
    const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
    ::close(fd);
    return n > 12 && QByteArray(buffer).startsWith("HTTP/1.1 200");
}

struct TMonitor {
    QTemporaryDir folder;
    QProcess process;
    quint16 port = 0;

    bool start(const QString &exe) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("JOURNAL_STREAM"));
        process.setProcessEnvironment(env);
        process.start(exe, {QStringLiteral("--headless"), QStringLiteral("--port"),
                            QStringLiteral("/dev/null-bench"), QStringLiteral("--log-dir"), folder.path(),
                            QStringLiteral("--http"), QStringLiteral("127.0.0.1:0")});
        QByteArray said;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            process.waitForReadyRead(100);
            said += process.readAllStandardError();
            const auto m = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"))
                               .match(QString::fromLatin1(said));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        return false;
    }
    ~TMonitor() {
        process.terminate();
        process.waitForFinished(10000);
    }
};

struct TAttack {
    const char *name;
    int peers;
    QByteArray opening;
    QByteArray repeat;  // sent on and on, as fast as the server takes it
    qint64 repeatLimit; // bytes of it per peer at most
    int repeatEveryMs;  // 0: as fast as possible
};
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const QByteArray get = "GET /status.json HTTP/1.1\r\nHost: x\r\n";
    const std::vector<TAttack> attacks = {
        {"500 MB POST body", 1, "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 500000000\r\n\r\n",
         QByteArray(1 << 20, 'b'), 500 << 20, 0},
        {"500 MB chunked body", 1, "POST /metrics HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         "100000\r\n" + QByteArray(1 << 20, 'b') + "\r\n", 500 << 20, 0},
        {"100 MB header", 1, get + "X-Big: ", QByteArray(1 << 20, 'h'), 100 << 20, 0},
        {"16 pipelining non-readers", 16, QByteArray(), QByteArray(get + "\r\n").repeated(64),
         qint64(1) << 40, 0},
        {"16 slowloris (a header line a second)", 16, get, "X-Slow: 1\r\n", qint64(1) << 40, 1000},
    };
    std::printf("%-40s %9s %9s %9s %s\n", "attack", "idle KiB", "peak KiB", "after KiB", "poller answers");
    for (const TAttack &attack : attacks) {
        TMonitor monitor;
        if (!monitor.start(QStringLiteral(CARDWYN_EXE))) {
            std::printf("%-40s cannot start Cardwyn\n", attack.name);
            continue;
        }
        QThread::msleep(300);
        const qint64 pid = monitor.process.processId();
        const qint64 idle = residentKiB(pid);
        qint64 peak = idle;
        std::vector<int> peers;
        std::vector<qint64> sent;
        for (int i = 0; i < attack.peers; ++i) {
            const int fd = connectTo(monitor.port, true);
            if (fd < 0)
                continue;
            ::send(fd, attack.opening.constData(), size_t(attack.opening.size()), MSG_NOSIGNAL);
            peers.push_back(fd);
            sent.push_back(0);
        }
        int asked = 0;
        int answered = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 lastPoll = -1000;
        qint64 lastRepeat = -100000;
        while (clock.elapsed() < seconds * 1000) {
            bool pushed = false;
            if (attack.repeatEveryMs == 0 || clock.elapsed() - lastRepeat >= attack.repeatEveryMs) {
                lastRepeat = clock.elapsed();
                for (size_t i = 0; i < peers.size(); ++i) {
                    if (peers[i] < 0 || sent[i] >= attack.repeatLimit)
                        continue;
                    const ssize_t n = ::send(peers[i], attack.repeat.constData(),
                                             size_t(attack.repeat.size()), MSG_NOSIGNAL);
                    if (n > 0) {
                        sent[i] += n;
                        pushed = true;
                    } else if (n < 0 && errno != EAGAIN) {
                        ::close(peers[i]); // closed by the server: come back, as an attacker would
                        peers[i] = connectTo(monitor.port, true);
                        if (peers[i] >= 0)
                            ::send(peers[i], attack.opening.constData(), size_t(attack.opening.size()),
                                   MSG_NOSIGNAL);
                    }
                }
            }
            if (clock.elapsed() - lastPoll >= 250) {
                lastPoll = clock.elapsed();
                ++asked;
                answered += poll200(monitor.port) ? 1 : 0;
                peak = std::max(peak, residentKiB(pid));
            }
            if (!pushed)
                QThread::msleep(5);
        }
        peak = std::max(peak, residentKiB(pid));
        for (const int fd : peers)
            if (fd >= 0)
                ::close(fd);
        QThread::msleep(500);
        const qint64 after = residentKiB(pid);
        std::printf("%-40s %9lld %9lld %9lld %d of %d\n", attack.name, idle, peak, after, answered, asked);
        std::fflush(stdout);
    }
    // Many pollers at once, each asking again as soon as it has its answer (Connection: close).
    TMonitor monitor;
    if (!monitor.start(QStringLiteral(CARDWYN_EXE)))
        return 1;
    std::atomic<int> ok = 0;
    std::atomic<int> failed = 0;
    std::vector<std::thread> pollers;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 32; ++i)
        pollers.emplace_back([&] {
            while (clock.elapsed() < 5000)
                ++(poll200(monitor.port) ? ok : failed);
        });
    for (std::thread &t : pollers)
        t.join();
    std::printf("32 pollers for 5 s, Connection: close: %d answered, %d not\n", ok.load(), failed.load());
    return 0;
}
