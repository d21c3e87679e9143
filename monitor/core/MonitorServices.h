#pragma once
// What a monitor offers beside its window or headless log, as the command line asks for it:
// the shared live stream (--serve), the status board with its page and metrics (--http), and
// the event commands (--on-event). One place for the window and the headless run alike.
#include "CommandLine.h"
#include "EventAlerts.h"
#include "LineServer.h"
#include "ListenRetry.h"
#include "StatusBoard.h"
#include "StatusServer.h"

#include <cstdio>
#include <memory>

namespace Cardwyn {

class TMonitorCore;
struct TMonitorTimings;

// The core's timings as the command line has them: the design's, or with --tick-ms the
// seconds of the link's timers shortened for a test (the display's own timers keep theirs).
TMonitorTimings monitorTimings(const TCommandLine &options);
// `ms` of the design in the command line's seconds (--tick-ms).
int inTicks(qint64 ms, const TCommandLine &options);

class TMonitorServices {
public:
    // `report`: where the headless run says what happens (listening, clients, events);
    // null in the window.
    TMonitorServices(TMonitorCore &core, const TCommandLine &options, std::FILE *report);

    // Starts listening where the options say. False, with `error` set, for an address that
    // is not one (a usage error: the program then ends with status 2). An address that
    // cannot be bound yet is said on standard error and tried again until it can.
    bool start(QString *error);

    TEventAlerts &alerts() { return FAlerts; }

private:
    TMonitorCore &FCore;
    const TCommandLine &FOptions;
    std::FILE *FReport;
    TLineServer FLineServer;
    TStatusBoard FBoard;
    TEventAlerts FAlerts;
    TStatusServer FStatusServer{FBoard};
    std::unique_ptr<TListenRetry> FServeRetry;
    std::unique_ptr<TListenRetry> FHttpRetry;
};

} // namespace Cardwyn
