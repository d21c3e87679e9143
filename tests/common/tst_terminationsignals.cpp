// Ctrl-C and kill reach the event loop as the program's own close, not as a sudden end.
#include "TerminationSignals.h"

#include <QtTest>

#include <csignal>

class TestTerminationSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void interruptAndTerminateRunTheActionFromTheEventLoop();
};

void TestTerminationSignals::interruptAndTerminateRunTheActionFromTheEventLoop() {
#ifdef Q_OS_WIN
    QSKIP("no such signals for windowed programs");
#else
    int runs = 0;
    TerminationSignals::onSignal([&runs] { ++runs; });
    ::raise(SIGTERM);
    QCOMPARE(runs, 0); // not inside the signal handler
    QTRY_COMPARE(runs, 1);
    ::raise(SIGINT);
    QTRY_COMPARE(runs, 2);
#endif
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
