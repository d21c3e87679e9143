#pragma once
// The monitor without a window ("Cardwyn --headless"): the same core, logging always on,
// one line on standard error for each event (port opened, port lost, retry and why, day
// log write failed or recovered, day change, lines cut), and an end that says whether the
// last write reached the disk.
#include "MonitorCore.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <cstdio>

namespace Cardwyn {

class THeadlessLogger : public QObject {
    Q_OBJECT
public:
    explicit THeadlessLogger(TMonitorOptions options, std::FILE *report = stderr, QObject *parent = nullptr);

    TMonitorCore &core() { return *FCore; }

    // Opens the port (or keeps retrying until it can). False, after saying why, when another
    // monitor writes the day logs of this folder: this one then must not run.
    bool start();
    // Closes the port and writes the day log a last time. Returns the exit status: 0 when
    // the write succeeded; 1 when it failed, after the unsaved lines went to a rescue file.
    int stop();

private:
    void say(const QString &text);
    void quietStatus(const QString &status);
    void logStatus(const QString &failure);

    TMonitorCore *FCore;
    std::FILE *FReport;
    QString FLastQuiet;
    bool FLogFailing = false;
    bool FStopped = false;
    int FExitCode = 0;
};

// The application object of the headless run: an exception escaping an event handler is
// reported on standard error, and the logger carries on.
class THeadlessApplication : public QCoreApplication {
public:
    THeadlessApplication(int &argc, char **argv) : QCoreApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace Cardwyn
