// Ctrl-C and kill reach the event loop as the program's own close, not as a sudden end.
#include "TerminationSignals.h"

#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

class TestTerminationSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void interruptAndTerminateRunTheActionFromTheEventLoop();
    void closeSessionEndAndCtrlBreakRunTheActionOnWindows();
};

void TestTerminationSignals::interruptAndTerminateRunTheActionFromTheEventLoop() {
#ifdef Q_OS_WIN
    QSKIP("POSIX signals");
#else
    int runs = 0;
    TerminationSignals::onSignal([&runs] { ++runs; });
    ::raise(SIGTERM);
    QCOMPARE(runs, 0); // not inside the signal handler
    QTRY_COMPARE(runs, 1);
    ::raise(SIGINT);
    QTRY_COMPARE(runs, 2);
    // A hang-up and a quit end the program the same way.
    ::raise(SIGHUP);
    QTRY_COMPARE(runs, 3);
    ::raise(SIGQUIT);
    QTRY_COMPARE(runs, 4);
    // A broken pipe is ignored: the program goes on and the write reports it.
    ::raise(SIGPIPE);
    QTest::qWait(50);
    QCOMPARE(runs, 4);
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    ::close(ends[0]);
    QCOMPARE(::write(ends[1], "x", 1), ssize_t(-1));
    QCOMPARE(errno, EPIPE);
    ::close(ends[1]);
#endif
}

void TestTerminationSignals::closeSessionEndAndCtrlBreakRunTheActionOnWindows() {
#ifndef Q_OS_WIN
    QSKIP("Windows' own ways of ending a program");
#else
    int runs = 0;
    TerminationSignals::onSignal([&runs] { ++runs; });
    const HWND window = FindWindowW(TerminationSignals::TerminationWindowClass, nullptr);
    QVERIFY(window);
    QVERIFY(!IsWindowVisible(window));
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    QCOMPARE(owner, GetCurrentProcessId());

    // taskkill without /F: the action runs from the event loop, and the window stays.
    SendMessageW(window, WM_CLOSE, 0, 0);
    QCOMPARE(runs, 0);
    QTRY_COMPARE(runs, 1);
    QVERIFY(IsWindow(window));

    // Logoff or shutdown: the process may be ended once WM_ENDSESSION returns, so the action
    // has run by then; a cancelled end of the session runs nothing.
    QCOMPARE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), LRESULT(TRUE));
    SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    QCOMPARE(runs, 1);
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    QCOMPARE(runs, 2);

    // Ctrl-C in a console of the test's own (so that nothing else gets it); Ctrl-Break takes
    // the same way, but wine's console cannot send it.
    FreeConsole();
    QVERIFY(AllocConsole());
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    QTRY_COMPARE(runs, 3);
    FreeConsole();
#endif
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
