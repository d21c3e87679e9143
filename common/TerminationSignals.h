#pragma once
// Ctrl-C, Ctrl-\, a kill or a hang-up (SIGINT, SIGQUIT, SIGTERM, SIGHUP) ends a program as
// its Close button would: the signal handler only notes the signal, and the event loop then
// runs the given action (close the main window), so ports are closed, lock files removed and
// day logs written as usual. SIGPIPE is ignored: a write to a reader that went away fails
// as a write, where it is made.
// Does nothing on Windows, where a windowed program gets no such signals.
#include <functional>

namespace TerminationSignals {
// Call once, after the application object exists.
void onSignal(std::function<void()> action);
} // namespace TerminationSignals
