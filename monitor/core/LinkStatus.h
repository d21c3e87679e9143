#pragma once
// What the link is doing, as a person should read it at a glance: the one place where the
// status line's texts are made, and the rule for when what the window shows is old.
#include <QString>

namespace Cardwyn {

enum class TLinkState {
    Idle,            // not started yet
    Awaiting,        // the port opened; no line yet, and the watchdog's time not yet up
    Receiving,       // lines arrive
    Waiting,         // the port has not opened since Run (missing, refused): retried
    NothingReceived, // the port opened, but no line came for the watchdog's time: restarted
    Silent,          // lines came, then none for the watchdog's time: restarted
    PortLost,        // the open port went away, or a restart could not reopen it: retried
    Stopped,         // a person pressed Stop
};

inline constexpr TLinkState AllLinkStates[] = {
    TLinkState::Receiving, TLinkState::Silent,   TLinkState::NothingReceived, TLinkState::PortLost,
    TLinkState::Waiting,   TLinkState::Awaiting, TLinkState::Stopped,         TLinkState::Idle};

struct TLinkStatus {
    TLinkState state = TLinkState::Idle;
    QString port;
    // Day count: the last line (Silent), the open that brought nothing (NothingReceived,
    // Awaiting), the loss (PortLost).
    double since = 0;
    // Restarts and retries so far.
    int retry = 0;
    // The system's reason (Waiting, PortLost).
    QString reason;
    // The window still shows lines received before the link went quiet.
    bool oldData = false;

    bool operator==(const TLinkStatus &) const = default;
};

// The status line: "Silent for 7 min (since 10:23:19 UTC), retry 15", "Port /dev/ttyUSB0 lost
// for 2 min: No such file or directory", "Waiting for /dev/ttyUSB0 (retry 3)", "Nothing
// received from ...", "Stopped"; empty while lines arrive.
QString linkStatusText(const TLinkStatus &status, double now);
// Why the program restarted or retried the port, for the watchdog LED's tooltip and the
// headless log: the status without its growing parts.
QString linkProblemText(const TLinkStatus &status);
// A span between two day counts, whole units rounded down: "45 s", "7 min", "2 h 5 min", "3 d 4 h".
QString elapsedText(double from, double to);
// No lines come in: the status line is a warning and the icon turns grey.
bool linkQuiet(TLinkState state);
// What the window shows is not live: bars, fix text and summary are drawn greyed.
bool linkStale(const TLinkStatus &status);

} // namespace Cardwyn
