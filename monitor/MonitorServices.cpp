/*
 * Builds the services that run beside the monitor core and scales their waiting times by the
 * command line's tick. The constructor joins the status board and the event alerts to the core.
 * start() then opens line sharing before the HTTP server, each only when its option is set, and
 * ends at the first that fails.
 */
#include "MonitorServices.h"

#include "LineSharing.h"
#include "MonitorCore.h"

namespace Cardwyn {

namespace {
// `ms` of the design, in the command line's seconds.
int inTicks(qint64 ms, const TCommandLine &options) {
    // A tick of 10 ms turns 1800 into 18. At 1 ms, 500 would divide down to 0, so 1 is the least.
    return int(qMax<qint64>(1, ms * options.tickMs / 1000));
}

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
    if (FOptions.serve && !startLineSharing(FLineServer, *FOptions.serve, FCore, FReport, error))
        return false;
#if CARDWYN_HTTP
    return !FOptions.http || startStatusServer(FStatusServer, *FOptions.http, FReport, error);
#else
    return true; // the command line refuses --http in a build without the server
#endif
}

} // namespace Cardwyn
