// Windows' ways of ending a program, each run as the program's own close (see the header):
// Ctrl-C and Ctrl-Break in its console, the console closed, a logoff or shutdown (console
// events), and, for a program without windows of its own (the headless modes), taskkill
// without /F (WM_CLOSE) and the end of the session (WM_ENDSESSION) at a hidden window.
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace TerminationSignals {

namespace {
std::function<void()> terminationAction;
bool throughLogoff = false;

void runOnEventLoop() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { terminationAction(); }, Qt::QueuedConnection);
}

// Runs on a thread of the system's own.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event == CTRL_LOGOFF_EVENT && throughLogoff)
        return TRUE;
    runOnEventLoop();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    // Console closed, logoff, shutdown: the process is ended as soon as this returns, so it
    // does not return; the program's own end (after the last write) ends this thread too.
    Sleep(INFINITE);
    return TRUE;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        runOnEventLoop();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The process may be ended once this returns: the last write happens here and now.
        if (wParam && !(throughLogoff && (lParam & ENDSESSION_LOGOFF)))
            terminationAction();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Top-level and never shown: taskkill and the session's end reach top-level windows only
// (a message-only window gets neither).
void createHiddenWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = TerminationWindowClass;
    if (!RegisterClassW(&windowClass))
        return;
    const std::wstring title = QCoreApplication::applicationName().toStdWString();
    CreateWindowExW(0, TerminationWindowClass, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                    instance, nullptr);
}
} // namespace

void requestTermination() {
    if (terminationAction)
        runOnEventLoop();
}

void keepThroughLogoff() {
    throughLogoff = true;
}

void onSignal(std::function<void()> action) {
    if (terminationAction)
        return;
    terminationAction = std::move(action);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // A program with windows gets WM_CLOSE and the session's end at those, through Qt.
    if (!QCoreApplication::instance()->inherits("QGuiApplication"))
        createHiddenWindow();
}

} // namespace TerminationSignals
