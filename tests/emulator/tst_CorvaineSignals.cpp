// The real program ends on SIGTERM, also while its error box waits for a person.
#include "ProgramRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// The program has its SIGTERM handler in place (Linux lists the caught signals of a process):
// a signal sent before would end it the default way, which is not what is tried here. A slow
// machine takes seconds to get there. The test's own handlers (this library catches SIGTERM
// and SIGSEGV) stay with the child until late in its exec, after the start is reported, and
// an emulated machine is slow enough to look then: the program's own catches no SIGSEGV.
bool catchesSigterm(qint64 pid) {
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:")) {
                const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
                if ((caught >> (SIGTERM - 1)) & 1 && !((caught >> (SIGSEGV - 1)) & 1))
                    return true;
            }
        QThread::msleep(20);
    }
    return false;
}

// "exit status 1", or "ended by signal 15" (the system's number of the signal).
QString howItEnded(const QProcess &process) {
    return process.exitStatus() == QProcess::NormalExit
               ? QStringLiteral("exit status %1").arg(process.exitCode())
               : QStringLiteral("ended by signal %1").arg(process.exitCode());
}
} // namespace

class TestCorvaineSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sigtermEndsTheProgram_data();
    void sigtermEndsTheProgram();
};

void TestCorvaineSignals::sigtermEndsTheProgram_data() {
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("idle window") << false;
    // Send on a port that does not exist: "COM Port Error: ..." waits in a modal box.
    QTest::newRow("error box open") << true;
}

void TestCorvaineSignals::sigtermEndsTheProgram() {
    QFETCH(bool, errorBox);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile capture(dir.filePath(QStringLiteral("capture.txt")));
    QVERIFY(capture.open(QIODevice::WriteOnly));
    capture.write("UTC Time  : 12:00:00 07/03/16\r\nPDOP      :  2\r\n");
    capture.close();

    QProcess process;
    process.setProcessEnvironment(
        TestPrograms::environment(TestPrograms::TDisplay::Offscreen, dir.filePath(QStringLiteral("config"))));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--replay"), capture.fileName(), QStringLiteral("--port"),
                          dir.filePath(QStringLiteral("no-such-port"))};
    if (errorBox)
        arguments << QStringLiteral("--send");
    process.start(QStringLiteral(CORVAINE_EXE), arguments);
    QVERIFY(process.waitForStarted(10000));
    QVERIFY2(catchesSigterm(process.processId()), "no SIGTERM handler within 30 s");
    // Time to show the window (and the box) before the signal arrives.
    QVERIFY2(!process.waitForFinished(1500),
             qPrintable(QStringLiteral("ended before any signal: %1").arg(howItEnded(process))));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const bool ended = process.waitForFinished(10000);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    QVERIFY2(ended, "still running 10 s after SIGTERM");
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(howItEnded(process)));
}

QTEST_GUILESS_MAIN(TestCorvaineSignals)
#include "tst_CorvaineSignals.moc"
