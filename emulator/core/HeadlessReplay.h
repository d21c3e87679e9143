#pragma once
// The emulator without a window ("Corvaine --headless"): the same core, sending from the
// start, one line on standard error for each event (sending on a port, port lost and why,
// each failed retry, port back, the capture changed, sending stopped), the bursts sent once
// a minute, and a last line at the end. Runs on a box without a display.
#include "EventReport.h"
#include "ReplayCore.h"

#include <QObject>
#include <cstdio>

class QTimer;

namespace Corvaine {

class THeadlessReplay : public QObject {
    Q_OBJECT
public:
    static constexpr int ReportIntervalMs = 60 * 1000;

    explicit THeadlessReplay(const TCorvaineOptions &options, std::FILE *report = stderr,
                             QObject *parent = nullptr);

    TReplayCore &core() { return *FCore; }

    // Starts sending (a port not there yet is retried). False, after saying why, when there
    // is nothing to send or no port to send on: the program then ends with status 1.
    bool start();
    // Stops sending; says how many bursts went out.
    void stop();

Q_SIGNALS:
    // Sending stopped by itself (--once, at the capture's end): the program's exit status.
    void OnFinished(int exitCode);

private:
    void say(const QString &text, EventReport::TPriority priority = EventReport::TPriority::Info);

    TReplayCore *FCore;
    std::FILE *FReport;
    QTimer *FReportTimer;
    bool FStopped = false;
};

} // namespace Corvaine
