// The cost of --http: the monitor's main-thread CPU time per received line at 50 times the
// receiver's pace (a burst every 20 ms): the core alone, with the status board, with the server
// listening, and with a client polling /status.json every 100 ms; the cost of copying the facts
// a request needs; and the time a /metrics request takes, seen by a client on loopback.
// Usage: bench_statuspage
#include "ComDataPacket.h"
#include "DayCount.h"
#include "MonitorCore.h"
#include "ReceiverOutput.h"
#include "RegistryVariables.h"
#include "StatusBoard.h"
#include "StatusServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif
#include <thread>
#include <vector>

using namespace Cardwyn;

namespace {
constexpr int Seconds = 10;
constexpr int BurstMs = 20; // 50 bursts a second

double threadCpuMs() {
#ifdef Q_OS_WIN
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME &t) { // 100 ns units
        return double((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
#else
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
#endif
}

// One GET on a kept connection; the answer's duration in ms, or -1.
double get(QTcpSocket &socket, const QByteArray &path) {
    QElapsedTimer timer;
    timer.start();
    socket.write("GET " + path + " HTTP/1.1\r\nHost: bench\r\n\r\n");
    QByteArray answer;
    qsizetype headerEnd = -1;
    qint64 length = -1;
    while (socket.waitForReadyRead(2000)) {
        answer += socket.readAll();
        if (headerEnd < 0 && (headerEnd = answer.indexOf("\r\n\r\n")) >= 0) {
            const qsizetype at = answer.toLower().indexOf("content-length:");
            length = answer.mid(at + 15, answer.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        }
        if (headerEnd >= 0 && answer.size() >= headerEnd + 4 + length)
            return timer.nsecsElapsed() / 1e6;
    }
    return -1;
}

// Bursts of one second's output every 20 ms for Seconds; main-thread CPU ms per line.
double cpuPerLine(TMonitorCore &core, const std::vector<QByteArray> &bursts) {
    qsizetype lines = 0;
    size_t next = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(BurstMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QByteArray &burst = bursts[next++ % bursts.size()];
        lines += burst.count('\n');
        core.feed(burst);
    });
    const double before = threadCpuMs();
    timer.start();
    QTimer::singleShot(Seconds * 1000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    timer.stop();
    return (threadCpuMs() - before) * 1000.0 / double(lines);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       temp.filePath(QStringLiteral("settings")));
    RegistryVariables::initialise(QStringLiteral("/bench/Cardwyn"));

    // An hour of output cut into its one-second bursts (each starts with the time line).
    RxGen::TGeneratorOptions o;
    o.start = QDateTime(QDate(2016, 3, 7), QTime(0, 0), QTimeZone::utc());
    o.durationSeconds = 3600;
    o.seed = 7;
    const QByteArray hour = QByteArray::fromStdString(RxGen::generate(o));
    std::vector<QByteArray> bursts;
    for (qsizetype at = 0; at < hour.size();) {
        qsizetype end = hour.indexOf("\r\nUTC Time", at);
        end = end < 0 ? hour.size() : end + 2;
        bursts.push_back(hour.mid(at, end - at));
        at = end;
    }

    TMonitorOptions options;
    options.port = QStringLiteral("/dev/null-bench");
    // Modes: 0 the core alone, 1 with the status board, 2 board and server, nobody asking,
    // 3 board and server polled every 100 ms. Interleaved rounds, each core in a folder of its
    // own (a day log continued from an earlier run would differ); the median of each mode.
    constexpr int Modes = 4, Rounds = 5;
    std::vector<double> perLine[Modes];
    int polls = 0;
    for (int round = 0; round < Rounds; ++round)
        for (int mode = 0; mode < Modes; ++mode) {
            QTemporaryDir folder;
            options.logFolder = folder.path();
            TMonitorCore core(options);
            std::optional<TStatusBoard> board;
            std::optional<TStatusServer> server;
            if (mode >= 1)
                board.emplace(core);
            if (mode >= 2) {
                server.emplace(*board);
                QString error;
                if (!server->listen(QStringLiteral("127.0.0.1:0"), &error)) {
                    std::printf("%s\n", qPrintable(error));
                    return 1;
                }
            }
            std::atomic<bool> stop{false};
            std::thread client;
            if (mode == 3)
                client = std::thread([&, port = server->serverPort()] {
                    QTcpSocket socket;
                    socket.connectToHost(QHostAddress::LocalHost, port);
                    if (!socket.waitForConnected(2000))
                        return;
                    while (!stop) {
                        if (get(socket, "/status.json") >= 0)
                            ++polls;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                });
            perLine[mode].push_back(cpuPerLine(core, bursts));
            stop = true;
            if (client.joinable())
                client.join();
        }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double without = median(perLine[0]);
    options.logFolder = temp.path();
    std::vector<double> metricsMs;
    double statusUs = 0, metricsUs = 0, factsUs = 0, requestCpuUs = 0;
    {
        TMonitorCore core(options);
        TStatusBoard board(core);
        TStatusServer server(board);
        QString error;
        if (!server.listen(QStringLiteral("127.0.0.1:0"), &error)) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
        const quint16 port = server.serverPort();
        {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 1000; ++i)
                QJsonDocument(statusJson(board.facts(UtcNow()))).toJson(QJsonDocument::Compact);
            statusUs = timer.nsecsElapsed() / 1e3 / 1000;
            timer.restart();
            for (int i = 0; i < 1000; ++i)
                board.facts(UtcNow());
            factsUs = timer.nsecsElapsed() / 1e3 / 1000;
            timer.restart();
            for (int i = 0; i < 1000; ++i)
                metricsText(board.facts(UtcNow()));
            metricsUs = timer.nsecsElapsed() / 1e3 / 1000;
        }

        // /metrics, then /status.json, 200 times each, the server answering from this thread's loop.
        std::thread asker([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(2000))
                return;
            for (int i = 0; i < 200; ++i)
                metricsMs.push_back(get(socket, "/metrics"));
            for (int i = 0; i < 200; ++i)
                get(socket, "/status.json");
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        const double before = threadCpuMs();
        QCoreApplication::exec();
        requestCpuUs = (threadCpuMs() - before) * 1000 / 400;
        asker.join();
    }
    const char *names[Modes] = {"the core alone", "with the status board", "board and --http, no client",
                                "--http polled every 100 ms"};
    std::printf("main-thread CPU per line at 50 bursts/s (median of %d rounds; %d polls in all):\n", Rounds,
                polls);
    for (int mode = 0; mode < Modes; ++mode)
        std::printf("  %-28s %6.2f us (%+.1f %%)\n", names[mode], median(perLine[mode]),
                    (median(perLine[mode]) / without - 1) * 100);
    std::printf(
        "copying the facts (monitor's thread): %.1f us; with /status.json built: %.1f us, /metrics: %.1f us "
        "(mean of 1000)\n",
        factsUs, statusUs, metricsUs);
    std::printf(
        "monitor's thread CPU per request (200 /metrics and 200 /status.json back to back): %.1f us\n",
        requestCpuUs);
    std::sort(metricsMs.begin(), metricsMs.end());
    if (!metricsMs.empty())
        std::printf("GET /metrics on loopback: median %.2f ms, 99th %.2f ms, worst %.2f ms (%zu requests)\n",
                    metricsMs[metricsMs.size() / 2], metricsMs[metricsMs.size() * 99 / 100], metricsMs.back(),
                    metricsMs.size());
    return 0;
}
