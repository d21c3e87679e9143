#pragma once
// The monitor without a window ("Cardwyn --headless"): the same core, logging always on,
// one line on standard error for each event (port opened, port lost, nothing received,
// retry and why, day log write failed or recovered, a day log moved aside, day change,
// lines cut), whether and where it logs at start and once an hour, and an end that says
// whether the last write reached the disk (or, failing every file, the unsaved lines).
#include "EventReport.h"
#include "MonitorCore.h"

#include <QObject>
#include <QString>
#include <cstdio>

class QTimer;

namespace Cardwyn {

class THeadlessLogger : public QObject {
    Q_OBJECT
public:
    // How often the logging facts (port, day log, last write, lines today) are repeated.
    static constexpr int ReportIntervalMs = 3600 * 1000;

    explicit THeadlessLogger(TMonitorOptions options, std::FILE *report = stderr, QObject *parent = nullptr);

    TMonitorCore &core() { return *FCore; }

    // Opens the port (or keeps retrying until it can). False, after saying why, when another
    // monitor writes the day logs of this folder or its lock cannot be had: this one then must
    // not run.
    bool start();
    // Closes the port and writes the day log a last time. Returns the exit status: 0 when
    // the write succeeded; 1 when it failed, after the unsaved lines went to a rescue file; 3 when
    // it stopped writing during the run (see TDayLog::lockedBy), its unsaved lines rescued too.
    int stop();

private:
    // The lines not on disk into a rescue file, or onto the report stream when none can be made.
    void rescueUnsaved();

    void say(const QString &text, EventReport::TPriority priority = EventReport::TPriority::Info);
    void linkStatus(const TLinkStatus &status);
    void logStatus(const QString &failure);
    void reportLogging();

    TMonitorCore *FCore;
    std::FILE *FReport;
    QTimer *FReportTimer;
    TLinkState FLastState = TLinkState::Idle;
    // A quiet spell (silence, a lost port...) since the last line.
    bool FTroubled = false;
    bool FLogFailing = false;
    bool FStopped = false;
    int FExitCode = 0;
};

} // namespace Cardwyn
