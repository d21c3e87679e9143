#pragma once
// The monitor's command line: "--port NAME" uses that port for this run only (nothing is
// stored), "--log-dir DIR" puts the day logs there, "--headless" runs the monitor without a
// window, "--serve [ADDRESS:]PORT" shares the received lines over TCP, "--http [ADDRESS:]PORT"
// serves the status page and metrics, "--on-event PROGRAM" runs PROGRAM for each event,
// "--silent-after S" sets the silence that is an event, "--tick-ms MS" (for tests) shortens
// the second of the link's and the events' timers, "--help", "--version".
// Without options the program runs as designed.
#include <QString>
#include <QStringList>
#include <optional>

namespace Cardwyn {

struct TCommandLine {
    // A path with a folder in it ("demo/ttyB") is made absolute from the working folder.
    std::optional<QString> port;
    // Folder of the day logs, absolute; empty for the working folder.
    QString logDir;
    bool headless = false;
    // Windows only: run under the Service Control Manager (as --headless), or install or
    // remove the service that logs one port.
    bool service = false;
    std::optional<QString> installService;
    std::optional<QString> removeService;
    // "[ADDRESS:]PORT" to share the received lines on; checked as it is read.
    std::optional<QString> serve;
    // "[ADDRESS:]PORT" to serve the status page and metrics on; checked as it is read.
    std::optional<QString> http;
    // Program run for each event (no shell, no arguments), and the silence before "silent".
    std::optional<QString> onEvent;
    int silentAfterSeconds = 60;
    // For tests: a second of the watchdog, the restarts, the retries, the save and the events
    // lasts this many milliseconds.
    int tickMs = 1000;
    bool help = false;
    bool version = false;
    // Set when the arguments cannot be used; the program then prints it with the usage.
    QString error;
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
TCommandLine parseCommandLine(const QStringList &arguments);
QString commandLineUsage();

} // namespace Cardwyn
