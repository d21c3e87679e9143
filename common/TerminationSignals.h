#pragma once
// Ctrl-C, Ctrl-\, a kill or a hang-up (SIGINT, SIGQUIT, SIGTERM, SIGHUP) ends a program as
// its Close button would: the signal handler only notes the signal, and the event loop then
// runs the given action (close the main window), so ports are closed, lock files removed and
// day logs written as usual. SIGPIPE is ignored: a write to a reader that went away fails
// as a write, where it is made.
// On Windows the same action answers Ctrl-C, Ctrl-Break, the console's close, logoff and
// shutdown, and, in a program without windows (the headless modes), WM_CLOSE (taskkill
// without /F) and the session's end at a hidden window of the class below.
#include <functional>

namespace TerminationSignals {
// Call once, after the application object exists.
void onSignal(std::function<void()> action);

#ifdef _WIN32
inline constexpr wchar_t TerminationWindowClass[] = L"VelkorTerminationWindow";
// From any thread (the service manager's stop): the action, run from the event loop.
void requestTermination();
// A service outlives the logoffs of its machine's users: those no longer end it.
void keepThroughLogoff();
#endif
} // namespace TerminationSignals
