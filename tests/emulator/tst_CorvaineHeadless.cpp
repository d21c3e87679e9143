// The real program without a window ("Corvaine --headless"), as a box without a display runs
// it: through a pseudo-terminal, its report on standard error, SIGTERM to end it.
#include "Captures.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "TextFile.h"
#include "TextFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {
// Nanoseconds the program's main thread has run or waited to run so far (Linux's
// /proc/PID/schedstat); -1 where that is not to be had.
qint64 busyNs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[0].toLongLong() + fields[1].toLongLong() : -1;
}
} // namespace

class TestCorvaineHeadless : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void theSpeedHoldsOverSeconds_data();
    void theSpeedHoldsOverSeconds();
    void aCaptureRewrittenAndCutShortWhileReplayedSendsOnlyWholeLines();
    void aCaptureEmptiedWhileReplayedIsWaitedForAndSaidOnce();
    void aMissingPortAtStartIsReportedAndWaitedFor();
    void aPortSlowerThanTheBurstsStillEndsOnSigterm();
    void aTwoGigabyteCaptureStartsSendingWithoutHoldingItInMemory();

private:
    // Starts the program headless on `port`, with no display to be had.
    void start(const QStringList &arguments);
    // Ends it with SIGTERM; its exit status.
    int terminate();
    // Standard error so far.
    QString report() {
        FReport += QString::fromLocal8Bit(FProcess->readAllStandardError());
        return FReport;
    }

    std::unique_ptr<QTemporaryDir> FFolder;
    std::unique_ptr<TPtyPair> FPty;
    std::unique_ptr<QProcess> FProcess;
    QString FReport;
};

void TestCorvaineHeadless::init() {
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    FPty = std::make_unique<TPtyPair>();
    QVERIFY(FPty->isValid());
    FReport.clear();
}

void TestCorvaineHeadless::cleanup() {
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(5000);
    }
    FProcess.reset();
    FPty.reset();
    FFolder.reset();
}

void TestCorvaineHeadless::start(const QStringList &arguments) {
    FProcess = std::make_unique<QProcess>();
    QProcessEnvironment env =
        TestPrograms::environment(TestPrograms::TDisplay::None, FFolder->filePath(QStringLiteral("config")));
    // A window system would fail here: there is none to be had.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FProcess->setProcessEnvironment(env);
    FProcess->start(QStringLiteral(CORVAINE_EXE), QStringList{QStringLiteral("--headless")} + arguments);
    QVERIFY(FProcess->waitForStarted(10000));
}

int TestCorvaineHeadless::terminate() {
    const int status = TestPrograms::endWith(*FProcess);
    report();
    return status;
}

void TestCorvaineHeadless::theSpeedHoldsOverSeconds_data() {
    QTest::addColumn<double>("speed");
    QTest::newRow("10 a second") << 10.0;
    QTest::newRow("100 a second") << 100.0;
    QTest::newRow("1000 a second") << 1000.0;
}

void TestCorvaineHeadless::theSpeedHoldsOverSeconds() {
    QFETCH(double, speed);
    start({QStringLiteral("--port"), FPty->slavePath(), QStringLiteral("--speed"), QString::number(speed),
           QStringLiteral("--replay"), writeCapture(FFolder->path(), seconds(600))});
    QByteArray wire = FPty->read(1, 10000);
    QVERIFY2(!wire.isEmpty(), qPrintable(report()));
    // Bursts counted over 700 ms, after 200 ms to settle; the program makes up a late tick, so
    // a busy machine delays bursts but does not lose them.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        wire += FPty->read(1 << 20, 20);
    const qsizetype settled = wire.lastIndexOf('\n') + 1;
    const qint64 busyBefore = busyNs(FProcess->processId());
    clock.restart();
    while (clock.elapsed() < 700)
        wire += FPty->read(1 << 20, 20);
    const qint64 elapsedNs = clock.nsecsElapsed();
    const qint64 busy = busyNs(FProcess->processId()) - busyBefore;
    const qsizetype whole = wire.lastIndexOf('\n') + 1;
    const qsizetype counted = wire.mid(settled, whole - settled).count("UTC Time  :");
    const double seconds = elapsedNs / 1e9;
    const double expected = speed * seconds;
    // The share of the time the program ran or waited to run: all of it when it sends back to
    // back to catch up, little when it keeps the speed with time to spare.
    const double busyShare = busyBefore < 0 ? -1 : double(busy) / double(elapsedNs);
    const QString figures =
        QStringLiteral("%1 bursts in %2 s at %3 a second, the program busy %4 % of the time")
            .arg(counted)
            .arg(seconds)
            .arg(speed)
            .arg(qRound(busyShare * 100));
    qInfo("%s", qPrintable(figures));
    // Never ahead of the clock: a late tick is made up one burst at a time, not all at once.
    QVERIFY2(counted <= expected * 1.1 + 2, qPrintable(figures));
    // Short of the speed only on a machine that cannot give it: then the program sends back to
    // back all along, with no time to spare; idle and behind would be a fault of its pacing.
    QVERIFY2(counted >= expected * 0.9 - 2 || busyShare >= 0.7, qPrintable(figures));
    // Whatever the rate, each burst is the capture's next: none left out, none twice.
    const QStringList times =
        TestFiles::splitLines(TextFile::fromAnsi(wire.left(whole))).filter(QStringLiteral("UTC Time  :"));
    QVERIFY(times.size() >= 2);
    for (qsizetype i = 1; i < times.size(); ++i) {
        const QTime before = QTime::fromString(times[i - 1].mid(12, 8), u"HH:mm:ss");
        const QTime after = QTime::fromString(times[i].mid(12, 8), u"HH:mm:ss");
        QVERIFY2(before.isValid() && after.isValid(), qPrintable(times[i]));
        // The capture's 600 seconds start again after the last.
        QVERIFY2(QTime(10, 0).secsTo(after) == (QTime(10, 0).secsTo(before) + 1) % 600,
                 qPrintable(times[i - 1] + QStringLiteral(" then ") + times[i]));
    }
    QCOMPARE(terminate(), 0);
    QVERIFY2(report().contains(QLatin1String("stopped: Port ")), qPrintable(report()));
}

void TestCorvaineHeadless::aCaptureRewrittenAndCutShortWhileReplayedSendsOnlyWholeLines() {
    const QStringList before = seconds(400);
    const QStringList after = seconds(400, QStringLiteral("SAT"));
    const QString path = writeCapture(FFolder->path(), before);
    start({QStringLiteral("--port"), FPty->slavePath(), QStringLiteral("--speed"), QStringLiteral("200"),
           QStringLiteral("--replay"), path});
    QByteArray wire = FPty->read(1, 10000);
    QVERIFY2(!wire.isEmpty(), qPrintable(report()));
    auto readFor = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            wire += FPty->read(1 << 20, 20);
    };
    readFor(150);
    rewrite(path, crlf(after), 10); // rewritten in place while it is replayed
    readFor(200);
    const qsizetype wireAtCut = wire.lastIndexOf('\n') + 1;
    QVERIFY(QFile::resize(path, crlf(after.mid(0, 40)).size())); // then cut short
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(20), QFileDevice::FileModificationTime));
    }
    readFor(400);
    QCOMPARE(terminate(), 0);
    wire += FPty->readAll(50);

    const QStringList lines =
        TestFiles::splitLines(TextFile::fromAnsi(wire.left(wire.lastIndexOf('\n') + 1)));
    QVERIFY(lines.size() > 100);
    qsizetype fromAfter = 0;
    for (const QString &line : lines) {
        QVERIFY2(!line.isEmpty(), "an empty line went out");
        QVERIFY2(before.contains(line) || after.contains(line), qPrintable(line));
        fromAfter += after.contains(line) && !before.contains(line);
    }
    QVERIFY(fromAfter > 10);
    // Once cut short, only the first 40 lines of the new text go out (after the lines that
    // were on their way when it was cut).
    const QStringList sinceCut = TestFiles::splitLines(
        TextFile::fromAnsi(wire.mid(wireAtCut, wire.lastIndexOf('\n') + 1 - wireAtCut)));
    QVERIFY(sinceCut.size() > 40);
    for (const QString &line : sinceCut.mid(10))
        QVERIFY2(after.mid(0, 40).contains(line), qPrintable(line));
    // The rewrite and the cut at least (a rewrite may be seen half-way as well).
    QVERIFY2(report().count(QLatin1String("changed on disk")) >= 2, qPrintable(report()));
}

void TestCorvaineHeadless::aCaptureEmptiedWhileReplayedIsWaitedForAndSaidOnce() {
    const QString path = writeCapture(FFolder->path(), seconds(100));
    start({QStringLiteral("--port"), FPty->slavePath(), QStringLiteral("--speed"), QStringLiteral("50"),
           QStringLiteral("--replay"), path});
    QVERIFY2(!FPty->read(1, 10000).isEmpty(), qPrintable(report()));
    rewrite(path, QByteArray(), 10);
    QTRY_VERIFY_WITH_TIMEOUT(report().contains(QLatin1String("has no lines now: sending waits for them")),
                             10000);
    FPty->readAll(100);                    // what was on its way
    QVERIFY(FPty->readAll(300).isEmpty()); // fifteen bursts' time: nothing, and no empty line
    QCOMPARE(FProcess->state(), QProcess::Running);
    QCOMPARE(report().count(QLatin1String("has no lines now")), 1);
    // Changed again while it stays empty (rewritten empty, then removed): nothing said.
    // The report is read as it comes (qWait), ten bursts' time after each change.
    rewrite(path, QByteArray(), 15);
    QTest::qWait(200);
    QVERIFY(FPty->readAll(20).isEmpty());
    QVERIFY(QFile::remove(path));
    QTest::qWait(200);
    QVERIFY(FPty->readAll(20).isEmpty());
    QVERIFY2(report().count(QLatin1String("has no lines now")) == 1,
             qPrintable(QStringLiteral("a capture that stays empty is said once, not at each change:\n") +
                        report()));
    rewrite(path, crlf(seconds(3, QStringLiteral("NEW"))), 20);
    const QByteArray back = FPty->read(200, 10000);
    QVERIFY2(back.startsWith(crlf(seconds(3, QStringLiteral("NEW")).mid(0, 1))), back.constData());
    // The line it went on at is the one it sent first, not the one after that burst.
    QCOMPARE(terminate(), 0);
    QVERIFY2(report().contains(QLatin1String("read again, 12 lines; sending goes on at line 1\n")),
             qPrintable(report()));
}

void TestCorvaineHeadless::aMissingPortAtStartIsReportedAndWaitedFor() {
    const QString port = FFolder->filePath(QStringLiteral("ttyA"));
    // Seconds of 100 ms: the retries come after 100, 200, 400 ms ...
    start({QStringLiteral("--port"), port, QStringLiteral("--replay"),
           writeCapture(FFolder->path(), seconds(10)), QStringLiteral("--tick-ms"), QStringLiteral("100")});
    QTRY_VERIFY_WITH_TIMEOUT(report().contains(QLatin1String("retrying")), 10000);
    QVERIFY2(report().contains(
                 QStringLiteral("Unable to open com port on %1. No such file or directory").arg(port)),
             qPrintable(report()));
    QCOMPARE(FProcess->state(), QProcess::Running);
    // The device comes: the retries open it, and sending begins.
    QVERIFY(QFile::link(FPty->slavePath(), port));
    QVERIFY2(FPty->read(200, 15000).contains("UTC Time  : 10:00:0"), qPrintable(report()));
    QVERIFY2(report().contains(QStringLiteral("Port %1 open again").arg(port)), qPrintable(report()));
    QCOMPARE(terminate(), 0);
    QVERIFY2(report().contains(QLatin1String("stopped: ")), qPrintable(report()));
}

void TestCorvaineHeadless::aPortSlowerThanTheBurstsStillEndsOnSigterm() {
    // Two thousand bursts a second (seconds of 500 ms), some 200 kB/s, into a far end that
    // takes 5 kB/s, as a slow serial port would: each burst waits for the port, and between
    // bursts the program still hears its signals (and its window would still answer).
    start({QStringLiteral("--port"), FPty->slavePath(), QStringLiteral("--speed"), QStringLiteral("1000"),
           QStringLiteral("--tick-ms"), QStringLiteral("500"), QStringLiteral("--replay"),
           writeCapture(FFolder->path(), seconds(600))});
    QVERIFY2(!FPty->read(1, 10000).isEmpty(), qPrintable(report()));
    auto readSlowly = [this](int ms) {
        QElapsedTimer clock;
        clock.start();
        char buf[250];
        while (clock.elapsed() < ms) {
            [[maybe_unused]] const ssize_t n = ::read(FPty->masterFd(), buf, sizeof buf);
            QThread::msleep(50);
        }
    };
    readSlowly(700); // the far end's buffer fills; the bursts fall behind
    QCOMPARE(FProcess->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(FProcess->processId()), SIGTERM);
    QElapsedTimer ending;
    ending.start();
    while (FProcess->state() != QProcess::NotRunning && ending.elapsed() < 4000) {
        readSlowly(50);
        FProcess->waitForFinished(0);
    }
    QVERIFY2(
        FProcess->state() == QProcess::NotRunning,
        qPrintable(QStringLiteral("still sending bursts back to back %1 ms after SIGTERM, on a port slower "
                                  "than they are due:\n%2")
                       .arg(ending.elapsed())
                       .arg(report())));
    QCOMPARE(FProcess->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FProcess->exitCode(), 0);
}

void TestCorvaineHeadless::aTwoGigabyteCaptureStartsSendingWithoutHoldingItInMemory() {
    // 2 GB that cost no disk: a few seconds, a hole the file system reads as NUL bytes (one
    // long line, cut and counted at every 64 KB of it), and a few seconds at the end. All of
    // it is indexed before the first burst goes out; the index, not the text, stays.
    const QString path = FFolder->filePath(QStringLiteral("big.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(crlf(seconds(5))) > 0);
        QVERIFY(f.seek(qint64(2) << 30));
        QVERIFY(f.write("\r\n" + crlf(seconds(5, QStringLiteral("END")))) > 0);
    }
    QElapsedTimer clock;
    clock.start();
    start({QStringLiteral("--port"), FPty->slavePath(), QStringLiteral("--replay"), path,
           QStringLiteral("--speed"), QStringLiteral("10")});
    const QByteArray first = FPty->read(crlf(seconds(1).mid(0, 1)).size(), 60000);
    QCOMPARE(first, crlf(seconds(1).mid(0, 1)));
    qInfo("first burst of a 2 GB capture %lld ms after the start", clock.elapsed());
    // Peak resident memory of the whole program, Qt included: far below the capture's size.
    QFile status(QStringLiteral("/proc/%1/status").arg(FProcess->processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 peakKb = -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            peakKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    qInfo("peak resident memory %lld kB", peakKb);
    QVERIFY(peakKb > 0);
    QVERIFY2(peakKb < 64 * 1024, qPrintable(QString::number(peakKb)));
    QCOMPARE(terminate(), 0);
}

QTEST_GUILESS_MAIN(TestCorvaineHeadless)
#include "tst_CorvaineHeadless.moc"
