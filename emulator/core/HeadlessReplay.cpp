/*
 * Runs a replay core without a window and writes its events as lines of a report. The constructor
 * only wires the core's signals to say(); start() checks that there is a capture and a port, then
 * starts the core and the timer of the regular status lines. The end comes either from the core
 * stopping by itself or from a call of stop(), and FStopped keeps stop() from reporting an end
 * already reported.
 */
#include "HeadlessReplay.h"

#include <QTimer>

namespace Corvaine {

THeadlessReplay::THeadlessReplay(const TCorvaineOptions &options, std::FILE *report, QObject *parent)
    : QObject(parent), FCore(new TReplayCore(options, this)), FReport(report) {
    using EventReport::TPriority;
    connect(FCore, &TReplayCore::OnPortLost, this, [this](const QString &reason) {
        say(QStringLiteral("port %1: %2; retrying").arg(FCore->portName(), reason), TPriority::Warning);
    });
    connect(FCore, &TReplayCore::OnRetryFailed, this, [this](const QString &reason, int nextWaitMs) {
        // Divided as a double, so a wait of 1500 ms reads as 1.5 s.
        say(QStringLiteral("retry failed: %1; next in %2 s").arg(reason).arg(nextWaitMs / 1000.0),
            TPriority::Warning);
    });
    connect(FCore, &TReplayCore::OnPortBack, this,
            [this](const QString &port) { say(TReplayCore::portBackText(port)); });
    connect(FCore, &TReplayCore::OnCaptureChanged, this,
            [this](const QString &message) { say(message, TPriority::Warning); });
    connect(FCore, &TReplayCore::OnStopped, this, [this](const QString &reason) {
        say(QStringLiteral("%1 (%2)").arg(reason, FCore->statusText()));
        // Set before the signal goes out, so that a receiver which calls stop() in answer finds it
        // set and no second closing line is written.
        FStopped = true;
        Q_EMIT OnFinished(0);
    });
    FReportTimer = new QTimer(this);
    FReportTimer->setInterval(ReportIntervalMs);
    connect(FReportTimer, &QTimer::timeout, this, [this] { say(FCore->statusText()); });
}

void THeadlessReplay::say(const QString &text, EventReport::TPriority priority) {
    EventReport::say(FReport, priority, text);
}

bool THeadlessReplay::start() {
    using EventReport::TPriority;
    const TCapture &capture = FCore->replay().capture();
    // This check and the one for the port come before anything is started, so a return of false
    // leaves the core and the report timer idle.
    if (capture.isEmpty()) {
        say(QStringLiteral("nothing to send: the capture %1 is missing, unreadable or empty")
                .arg(capture.path().isEmpty() ? QString::fromLatin1(DefaultReplayFile) : capture.path()),
            TPriority::Error);
        return false;
    }
    if (FCore->portName().trimmed().isEmpty()) {
        say(QStringLiteral("no port chosen: give one with --port"), TPriority::Error);
        return false;
    }
    const TReplayOptions &o = FCore->replay().options();
    say(QStringLiteral("sending %1 (%2 lines) on %3 at %4 bursts/s%5")
            .arg(capture.path())
            .arg(capture.size())
            .arg(FCore->portName())
            .arg(o.speed)
            .arg(FCore->replay().faults().any()
                     ? QStringLiteral(", faults: ") + FCore->replay().faults().describe()
                     : QString()));
    if (const QString cut = FCore->longLinesText(); !cut.isEmpty())
        say(cut, TPriority::Notice);
    FCore->start();
    FReportTimer->start();
    return true;
}

void THeadlessReplay::stop() {
    if (FStopped)
        return;
    FStopped = true;
    FReportTimer->stop();
    FCore->stop();
    // Asked for after the core was told to stop, so the closing line gives the status at the end.
    say(QStringLiteral("stopped: %1").arg(FCore->statusText()));
}

} // namespace Corvaine
