/*
 * Ties the line server, status board and event alerts to one core, then opens the listeners the
 * options ask for, line sharing first.
 */
#include "MonitorServices.h"

#include "LineSharing.h"
#include "MonitorCore.h"

namespace Cardwyn {

namespace {
TEventTimings eventTimings(const TCommandLine &options) {
    TEventTimings timings;
    timings.silentMs = options.silentAfterSeconds * 1000;
    return timings;
}
} // namespace

TMonitorServices::TMonitorServices(TMonitorCore &core, const TCommandLine &options, std::FILE *report)
    : FCore(core), FOptions(options), FReport(report), FBoard(core),
      FAlerts(core, FBoard, eventTimings(options), options.onEvent, report) {
    // The board asks for the count whenever it gathers its facts, so it keeps no copy that could
    // go stale.
    FBoard.setServeClients([this] { return FLineServer.clientCount(); });
}

bool TMonitorServices::start(QString *error) {
    // A failure here ends the start before the status server is tried.
    if (FOptions.serve && !startLineSharing(FLineServer, *FOptions.serve, FCore, FReport, error))
        return false;
#if CARDWYN_HTTP
    return !FOptions.http || startStatusServer(FStatusServer, *FOptions.http, FReport, error);
#else
    return true; // the command line refuses --http in a build without the server
#endif
}

} // namespace Cardwyn
