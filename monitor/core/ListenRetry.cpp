/*
 * Repeats a bind attempt until it succeeds, each failure arming the timer for the next.
 */
#include "ListenRetry.h"

#include "EventReport.h"

namespace Cardwyn {

TListenRetry::TListenRetry(TAttempt attempt, std::FILE *report, QObject *parent)
    : QObject(parent), FAttempt(std::move(attempt)), FReport(report) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TListenRetry::attempt);
}

void TListenRetry::start() {
    // A second start() while listening or waiting does nothing, so attempts never overlap.
    if (!FListening && !FTimer.isActive())
        attempt();
}

void TListenRetry::attempt() {
    QString error;
    FListening = FAttempt(&error);
    if (FListening)
        return;
    ++FFailures;
    // Each call moves the interval on, so it is asked once per failure.
    const int waitMs = FInterval.next();
    EventReport::say(FReport, EventReport::TPriority::Warning,
                     QStringLiteral("%1; logging goes on, trying the address again in %2 s")
                         .arg(error)
                         .arg(waitMs / 1000));
    FTimer.start(waitMs);
}

} // namespace Cardwyn
