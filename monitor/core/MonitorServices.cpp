/*
 * Turns the command line's options into services around one core: scaled timings, the line stream,
 * the status board with its server, and event alerts. The constructor ties the board to the core
 * and the stream's client count; start() then checks the addresses and gives each configured
 * listener its own retry object. Either listener can run without the other.
 */
#include "MonitorServices.h"

#include "LineSharing.h"
#include "MonitorCore.h"

#include <initializer_list>

namespace Cardwyn {

int inTicks(qint64 ms, const TCommandLine &options) {
    // At tickMs 10 a design time of 5000 ms becomes 50; 50 ms would divide down to 0 and is raised
    // to 1, so no timer gets a zero interval.
    return int(qMax<qint64>(1, ms * options.tickMs / 1000));
}

namespace {
TEventTimings eventTimings(const TCommandLine &options) {
    TEventTimings timings;
    timings.silentMs = inTicks(qint64(options.silentAfterSeconds) * 1000, options);
    timings.fixMs = inTicks(timings.fixMs, options);
    return timings;
}
} // namespace

TMonitorTimings monitorTimings(const TCommandLine &options) {
    TMonitorTimings t;
    for (int *ms : {&t.watchdog, &t.restartPause, &t.retryFirst, &t.retryMax, &t.silentMax, &t.save})
        *ms = inTicks(*ms, options);
    return t;
}

TMonitorServices::TMonitorServices(TMonitorCore &core, const TCommandLine &options, std::FILE *report)
    : FCore(core), FOptions(options), FReport(report), FBoard(core),
      FAlerts(core, FBoard, eventTimings(options), options.onEvent, report) {
    FBoard.setServeClients([this] { return FLineServer.clientCount(); });
}

bool TMonitorServices::start(QString *error) {
    // Both addresses are checked before either listener starts, so a bad second one leaves nothing
    // half started.
    for (const auto &address : {FOptions.serve, FOptions.http}) {
        QString why;
        if (address && !TLineServer::parseListenAddress(*address, &why)) {
            if (error)
                *error = why;
            return false;
        }
    }
    // The window has no report of its own, but a port it cannot serve yet is worth a line.
    std::FILE *warnings = FReport ? FReport : stderr;
    if (FOptions.serve) {
        FServeRetry = std::make_unique<TListenRetry>(
            [this](QString *why) {
                return startLineSharing(FLineServer, *FOptions.serve, FCore, FReport, why);
            },
            warnings);
        FServeRetry->start();
    }
    if (FOptions.http) {
        FHttpRetry = std::make_unique<TListenRetry>(
            [this](QString *why) { return startStatusServer(FStatusServer, *FOptions.http, FReport, why); },
            warnings);
        FHttpRetry->start();
    }
    return true;
}

} // namespace Cardwyn
