// Ctrl-C and kill reach the event loop as the program's own close, not as a sudden end.
#include "TerminationSignals.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <unistd.h>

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

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
