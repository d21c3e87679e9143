#include "MonitorServices.h"

#include "LineSharing.h"
#include "MonitorCore.h"

#include <initializer_list>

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
    FBoard.setServeClients([this] { return FLineServer.clientCount(); });
}

bool TMonitorServices::start(QString *error) {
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
#if CARDWYN_HTTP
    if (FOptions.http) {
        FHttpRetry = std::make_unique<TListenRetry>(
            [this](QString *why) { return startStatusServer(FStatusServer, *FOptions.http, FReport, why); },
            warnings);
        FHttpRetry->start();
    }
#endif // the command line refuses --http in a build without the server
    return true;
}

} // namespace Cardwyn
