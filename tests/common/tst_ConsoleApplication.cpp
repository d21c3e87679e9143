// The application object of the headless runs: the system's own error thrown by a handler
// is said and the run goes on; any other exception, on the program's thread or another, is
// said and ends the run in order, once, with the fault's exit status.
#include "ConsoleApplication.h"
#include "Errors.h"
#include "EventReport.h"

#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace {
QMutex linesLock;
QStringList lines;
void keepLine(EventReport::TPriority, const QString &text) {
    const QMutexLocker locker(&linesLock);
    lines << text;
}
QStringList said() {
    const QMutexLocker locker(&linesLock);
    return lines;
}

// An object whose events throw something that is no exception class.
class TThrowing : public QObject {
public:
    bool event(QEvent *) override { throw 42; }
};

// Runs an event loop until the application ends it, or `ms` have passed (then -1).
int runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, [&loop] { loop.exit(-1); });
    return loop.exec();
}
} // namespace

class TestConsoleApplication : public QObject {
    Q_OBJECT
public:
    explicit TestConsoleApplication(TConsoleApplication &app) : FApp(app) {}

private Q_SLOTS:
    void initTestCase() {
        EventReport::setSink(keepLine);
        FApp.onEnd([this] {
            ++FEnds;
            FEndThread = QThread::currentThread();
            return 1;
        });
    }
    void cleanupTestCase() { EventReport::setSink(nullptr); }

    void theSystemsOwnErrorIsSaidAndTheRunGoesOn() {
        QTimer::singleShot(0, this,
                           [] { throw EError(QStringLiteral("COM Port Error: Failed to store settings")); });
        QCOMPARE(runLoop(100), -1);
        QCOMPARE(FEnds, 0);
        QVERIFY2(said().contains(
                     QStringLiteral("COM Port Error: Failed to store settings (that step was given up)")),
                 qPrintable(said().join('\n')));
    }

    void aFaultOnAnotherThreadEndsTheRunInOrderOnItsOwn() {
        QThread worker;
        worker.start();
        QObject *onWorker = new QObject;
        onWorker->moveToThread(&worker);
        QMetaObject::invokeMethod(
            onWorker, [] { throw std::logic_error("index out of range"); }, Qt::QueuedConnection);
        QCOMPARE(runLoop(5000), TConsoleApplication::FaultStatus);
        QCOMPARE(FEnds, 1);
        QCOMPARE(FEndThread, QThread::currentThread());
        QVERIFY2(said().contains(QStringLiteral(
                     "fault of the program: index out of range; the run ends in order, exit status 4")),
                 qPrintable(said().join('\n')));
        QMetaObject::invokeMethod(onWorker, &QObject::deleteLater);
        worker.quit();
        worker.wait();
    }

    void aLaterFaultOrEndDoesNotRunTheEndAgain() {
        // The ended loop cannot run again (Qt's own rule): events are handed out by hand.
        TThrowing thrower;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        QCoreApplication::processEvents();
        QVERIFY(
            said().last().startsWith(QLatin1String("fault of the program: an exception of unknown type")));
        FApp.end();
        QCOMPARE(FEnds, 1);
    }

private:
    TConsoleApplication &FApp;
    int FEnds = 0;
    QThread *FEndThread = nullptr;
};

int main(int argc, char **argv) {
    TConsoleApplication app(argc, argv, QStringLiteral("Tester"));
    TestConsoleApplication test(app);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ConsoleApplication.moc"
