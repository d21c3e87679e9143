// Times the line server: the cost per line of send() with reading clients and with one
// client that has stopped reading, and the memory the stalled client may hold.
// Usage: bench_lineserver [lines, default 604800 (a day)]
#include "LineServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

long residentKb() {
    long kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb;
}

// Sends `lines` lines of a burst's typical length, letting the event loop run after each
// second's burst of 7 lines, as the monitor's does; returns ns per line.
double sendLines(TLineServer &server, long lines, const std::vector<std::unique_ptr<QTcpSocket>> &readers) {
    const QByteArray line = "Position  : 5130.1234N 00007.5678W 45m";
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < lines; ++i) {
        server.send(line);
        if (i % 7 == 6)
            QCoreApplication::processEvents();
        for (const auto &r : readers)
            if (i % 700 == 699)
                r->readAll();
    }
    return double(timer.nsecsElapsed()) / double(lines);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 604800;
    TLineServer server;
    if (!server.listen(*TLineServer::parseListenAddress(QStringLiteral("0")))) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const long startKb = residentKb();
    std::printf("%ld lines per round\n", lines);
    std::printf("%-40s %8.0f ns per line\n", "no client", sendLines(server, lines, {}));

    std::vector<std::unique_ptr<QTcpSocket>> readers;
    for (int i = 0; i < 2; ++i) {
        readers.push_back(std::make_unique<QTcpSocket>());
        readers.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        readers.back()->waitForConnected(3000);
    }
    while (server.clientCount() < 2)
        QCoreApplication::processEvents();
    std::printf("%-40s %8.0f ns per line\n", "two reading clients", sendLines(server, lines, readers));

    // A client that never reads: it is dropped at the lag bound, the others carry on.
    QTcpSocket stalled;
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, server.serverPort());
    stalled.waitForConnected(3000);
    while (server.clientCount() < 3)
        QCoreApplication::processEvents();
    std::printf("%-40s %8.0f ns per line\n", "two reading, one stalled client",
                sendLines(server, lines, readers));
    std::printf("stalled clients dropped: %llu; clients left: %d\n",
                static_cast<unsigned long long>(server.counters().droppedLagging), server.clientCount());
    std::printf("resident memory: %ld kB at start, %ld kB at end\n", startKb, residentKb());
    return 0;
}
