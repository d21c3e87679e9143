// The events and the runs of --on-event without the executable: the fix and lock rules with a
// short fix time, and the runner's queue, time limit and failures with real programs.
#include "DayCount.h"
#include "EventAlerts.h"
#include "EventRunner.h"
#include "EventWatch.h"
#include "MonitorCore.h"
#include "MonitorSettings.h"
#include "StatusBoard.h"
#include "TestSupport.h"
#include "TroubleNote.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace Cardwyn;

// Feeds receiver lines into a TMonitorCore and checks the events that TEventWatch emits, as a
// QSignalSpy records them; the queue and limits of TEventRunner are checked with small shell
// scripts, and TTroubleNote with events at fixed times. Event names link these parts: the watch
// emits them, the note pairs a trouble with its end, and the runner hands them to a program. QTest
// calls init() before every test and data row, which sets the log folder that makeCore() reads.
// Timers and processes need the event loop, so tests wait with qWait or QTRY macros instead of
// blocking.
class TestEventWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void aLostFixOrLockIsSaidOnceAfterTheFixTimeAndItsReturnOnce_data();
    void aLostFixOrLockIsSaidOnceAfterTheFixTimeAndItsReturnOnce();
    void aShortLossIsNoEvent();
    void aClosedDayIsSealedWithItsDigests();
    void aReceivedLineReachesTheReportAsOneVisibleLine();
    void theStatusLineSaysTheLastingTroubleElseTheLastOnesSpan_data();
    void theStatusLineSaysTheLastingTroubleElseTheLastOnesSpan();
    void runsGoOneAtATimeInOrderWithTheirEnvironment();
    void aFullQueueDropsAndCounts();
    void aHangingRunIsEndedAtTheLimitWithWhatItStarted();
    void aProgramThatCannotStartOrFailsIsReported();

private:
    // Reads FLogs, so init() must have run. No test here starts the core: lines enter through
    // receiveText(), and the port name is only a setting.
    std::unique_ptr<TMonitorCore> makeCore() {
        TMonitorOptions options;
        options.logFolder = FLogs;
        options.port = QStringLiteral("/dev/null-events");
        return std::make_unique<TMonitorCore>(options);
    }
    // A shell script in the temporary folder.
    QString script(const QString &name, const QByteArray &body) {
        const QString path = FTemp.filePath(name);
        // The mode set after the write lets the file be started as a program through its #! line.
        // A failed write gives an empty path.
        if (!writeFile(path, "#!/bin/sh\n" + body))
            return QString();
        ::chmod(QFile::encodeName(path).constData(), 0755);
        return path;
    }
    // Keeps the order of emission, so an index found in this list is also the index of the same
    // event in the spy. indexOf() gives -1 for a missing name, so callers check the count or
    // presence first.
    static QStringList names(const QSignalSpy &spy) {
        QStringList out;
        for (const QList<QVariant> &args : spy)
            out << args.at(0).value<TStatusEvent>().name;
        return out;
    }

    // Holds settings, logs, scripts and their output; the folder is removed with the test object.
    QTemporaryDir FTemp;
    QString FLogs;
};

void TestEventWatch::initTestCase() {
    // The spies store each signal argument as a QVariant, and names() takes the TStatusEvent back
    // out of it.
    qRegisterMetaType<TStatusEvent>();
    QVERIFY(FTemp.isValid());
    // QTest runs this once before the first init(), so the settings folder is named before
    // clearMonitorSettings() is first called.
    keepMonitorSettingsIn(FTemp.filePath("settings"));
}

void TestEventWatch::init() {
    clearMonitorSettings();
    // Named after the function, not the data row: rows of one test share a folder, while different
    // tests never see each other's logs.
    FLogs = FTemp.filePath(QStringLiteral("logs-%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(FLogs));
}

void TestEventWatch::aLostFixOrLockIsSaidOnceAfterTheFixTimeAndItsReturnOnce_data() {
    // A row holds a line with the wanted state, a line without it, and the event names for the
    // loss and the return. The first two rows change one property only: 3D to 2D with Coarse kept,
    // then Fine to Coarse with 2D kept.
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QString>("back");
    QTest::newRow("fix") << "Fix, Mode : 3D , Coarse"
                         << "Fix, Mode : 2D , Coarse"
                         << "no-3d"
                         << "3d";
    QTest::newRow("lock") << "Fix, Mode : 2D , Fine"
                          << "Fix, Mode : 2D , Coarse"
                          << "not-fine"
                          << "fine";
    // Control counts as a lock just as Fine does, so going to Inactive loses it and Control brings
    // it back.
    QTest::newRow("lock, Control") << "Fix, Mode : 3D , Control"
                                   << "Fix, Mode : 3D , Inactive"
                                   << "not-fine"
                                   << "fine";
    // Here the fix and the lock go together, so other events may come too; the test therefore
    // counts by name and not by the spy's size.
    QTest::newRow("no fix at all") << "Fix, Mode : 3D , Fine"
                                   << "Fix, Mode : No Fix , Inactive"
                                   << "no-3d"
                                   << "3d";
}

void TestEventWatch::aLostFixOrLockIsSaidOnceAfterTheFixTimeAndItsReturnOnce() {
    QFETCH(QString, good);
    QFETCH(QString, bad);
    QFETCH(QString, lost);
    QFETCH(QString, back);
    auto core = makeCore();
    TEventTimings timings;
    // Ten minutes is far beyond the test's length, which keeps silence events out of the spy.
    timings.silentMs = 600000;
    timings.fixMs = 300;
    // The watch refers to the core, so it is declared after it and destroyed before it.
    TEventWatch watch(*core, timings);
    QSignalSpy spy(&watch, &TEventWatch::OnEvent);
    core->receiveText(good);
    // Lines without it keep coming: one event once the fix time has passed, not one a line.
    QElapsedTimer clock;
    clock.start();
    // 900 ms is three fix times, with a bad line about every 50 ms. An event repeated at each fix
    // time would be counted more than once, and a wait restarted by each line would never end.
    while (clock.elapsed() < 900) {
        core->receiveText(bad);
        QTest::qWait(50);
    }
    QCOMPARE(names(spy).count(lost), 1);
    QVERIFY(!names(spy).contains(back));
    const auto event = spy.at(names(spy).indexOf(lost)).at(0).value<TStatusEvent>();
    QCOMPARE(event.detail, bad);
    // The return has no waiting time: its event is there as soon as receiveText() is back. The
    // second good line shows that it is not said again.
    core->receiveText(good);
    core->receiveText(good);
    QCOMPARE(names(spy).count(back), 1);
    QVERIFY(names(spy).indexOf(back) > names(spy).indexOf(lost));
}

// The lost fix's event names the last fix line as received: a line feed and an escape
// sequence in it are shown, not obeyed, so no received line forges a report line of its own.
void TestEventWatch::aReceivedLineReachesTheReportAsOneVisibleLine() {
    auto core = makeCore();
    TStatusBoard board(*core);
    TEventTimings timings;
    timings.silentMs = 600000;
    timings.fixMs = 100;
    const QString reportPath = FTemp.filePath(QStringLiteral("report.txt"));
    std::FILE *report = std::fopen(QFile::encodeName(reportPath).constData(), "w");
    QVERIFY(report);
    {
        // The inner block ends the alerts before the report is closed, so they cannot write to a
        // closed file.
        TEventAlerts alerts(*core, board, timings, std::nullopt, report);
        QSignalSpy spy(&alerts.watch(), &TEventWatch::OnEvent);
        core->receiveText(QStringLiteral("Fix, Mode : 3D , Fine"));
        core->receiveText(
            QStringLiteral("Fix, Mode : No Fix\nCardwyn: day log written: FORGED ENTRY\x1b[2J\r"));
        QTRY_VERIFY(names(spy).contains(QStringLiteral("no-3d")));
    }
    std::fclose(report);
    const QByteArray text = fileBytes(reportPath);
    // The doubled backslashes stand for visible characters: the line feed became a backslash and
    // an n, the escape byte the four characters \x1b. Only the last \n here is a real line end.
    QVERIFY2(text.contains("Fix, Mode : No Fix\\nCardwyn: day log written: FORGED ENTRY\\x1b[2J\\r\n"),
             text.constData());
    QVERIFY(!text.contains('\x1b'));
    // Had the line feed been kept, the forged text would start a line with "Cardwyn:". The empty
    // piece after the last line end passes.
    for (const QByteArray &line : text.split('\n'))
        QVERIFY2(!line.startsWith("Cardwyn:"), line.constData());
}

namespace {
double at(int h, int m, int s) {
    return DayCount::fromDateTime(QDateTime(QDate(2016, 3, 7), QTime(h, m, s), Qt::UTC));
}
} // namespace

// Events as "name@hh:mm:ss", in order; the status line's text at 11:00:00.
void TestEventWatch::theStatusLineSaysTheLastingTroubleElseTheLastOnesSpan_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << QStringList{} << QString();
    QTest::newRow("a new day is no trouble") << QStringList{"new-day@10:00:00"} << QString();
    QTest::newRow("lasting") << QStringList{"no-3d@10:50:00"} << "no-3d since 10:50:00 UTC (10 min): why";
    // The repeat at 10:50 does not move the start: 10:40 to 11:00 gives 20 min, not 10.
    QTest::newRow("said again keeps its start")
        << QStringList{"silent@10:40:00", "silent@10:50:00"} << "silent since 10:40:00 UTC (20 min): why";
    // The span is 3 min 39 s and is shown as 3 min: whole minutes, rounded down.
    QTest::newRow("ended") << QStringList{"silent@10:20:31", "receiving@10:24:10"}
                           << "Last trouble: silent from 10:20:31 to 10:24:10 UTC (3 min): why";
    QTest::newRow("an end without its start") << QStringList{"3d@10:00:00"} << QString();
    // "receiving" ends "silent" but not "no-3d", so the trouble lasts on; 60 minutes read as 1 h 0
    // min.
    QTest::newRow("the wrong end") << QStringList{"no-3d@10:00:00", "receiving@10:10:00"}
                                   << "no-3d since 10:00:00 UTC (1 h 0 min): why";
    // A trouble that still lasts goes before one that has ended, even though the end at 10:45 is
    // the newest event.
    QTest::newRow("one ended, one lasts")
        << QStringList{"write-failed@10:00:00", "no-3d@10:30:00", "written@10:45:00"}
        << "no-3d since 10:30:00 UTC (30 min): why";
    // The troubles overlap; the one that ended last is shown, 10:05 to 10:20, with its own start.
    QTest::newRow("both ended: the later end")
        << QStringList{"port-lost@10:00:00", "not-fine@10:05:00", "port-opened@10:10:00", "fine@10:20:00"}
        << "Last trouble: not-fine from 10:05:00 to 10:20:00 UTC (15 min): why";
}

void TestEventWatch::theStatusLineSaysTheLastingTroubleElseTheLastOnesSpan() {
    QFETCH(QStringList, events);
    QFETCH(QString, text);
    TTroubleNote note;
    for (const QString &e : events) {
        // "silent@10:20:31" splits at the @ into the name, section 0, and the time, section 1.
        const QTime t = QTime::fromString(e.section(QLatin1Char('@'), 1), QStringLiteral("HH:mm:ss"));
        note.note(
            {at(t.hour(), t.minute(), t.second()), e.section(QLatin1Char('@'), 0, 0), QStringLiteral("why")});
    }
    QCOMPARE(note.text(at(11, 0, 0)), text);
    // Only the expected texts of lasting troubles contain " since "; ended ones say "from" and
    // "to", and an empty text means none.
    QCOMPARE(note.ongoing(), text.contains(QLatin1String(" since ")));
}

void TestEventWatch::aShortLossIsNoEvent() {
    auto core = makeCore();
    TEventTimings timings;
    timings.silentMs = 600000;
    timings.fixMs = 1500;
    TEventWatch watch(*core, timings);
    QSignalSpy spy(&watch, &TEventWatch::OnEvent);
    // Each loss lasts about 150 ms, a tenth of the fix time, before a good line ends it. With no
    // loss said, no return may be said either, so the spy must stay empty.
    for (int i = 0; i < 4; ++i) {
        core->receiveText(QStringLiteral("Fix, Mode : 2D , Coarse"));
        QTest::qWait(150);
        core->receiveText(QStringLiteral("Fix, Mode : 3D , Fine"));
    }
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
}

void TestEventWatch::aClosedDayIsSealedWithItsDigests() {
    QDateTime now(QDate(2026, 12, 15), QTime(23, 59, 58), Qt::UTC);
    // The source refers to the local variable, so moving "now" moves the core's clock. It is set
    // before the core is made, whose first day log is then that of the 15th.
    Clock::setSource([&now] { return now; });
    auto core = makeCore();
    TEventWatch watch(*core);
    QSignalSpy spy(&watch, &TEventWatch::OnEvent);
    core->receiveText(QStringLiteral("UTC Time  : 23:59:59 15/12/26"));
    // The text names the 16th while the clock still reads 23:59:58 on the 15th; three seconds
    // added make it 00:00:01.
    core->receiveText(QStringLiteral("UTC Time  : 00:00:00 16/12/26"));
    now = now.addSecs(3); // the next line comes after midnight
    core->receiveText(QStringLiteral("UTC Time  : 00:00:01 16/12/26"));
    // Reset before the first check, because a failing QCOMPARE returns at once and would leave the
    // clock reading a dead local.
    Clock::setSource({});
    QCOMPARE(names(spy).count(QStringLiteral("sealed")), 1);
    const auto event = spy.at(names(spy).indexOf(QStringLiteral("sealed"))).at(0).value<TStatusEvent>();
    // The day log's name, length, digest and its seal's last record, as written on disk.
    const QByteArray log = fileBytes(QDir(FLogs).filePath(QStringLiteral("2026-12-15_rx_data.txt")));
    const QList<QByteArray> records =
        fileBytes(QDir(FLogs).filePath(QStringLiteral("2026-12-15_rx_data.seal"))).trimmed().split('\n');
    // The chain value is the digest of the seal's last record with its line feed, which trimming
    // and splitting took off and which is added back here.
    QCOMPARE(
        event.detail,
        QStringLiteral("2026-12-15_rx_data.txt: %1 bytes, sha256 %2, chain %3")
            .arg(log.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(log, QCryptographicHash::Sha256).toHex()),
                 QString::fromLatin1(
                     QCryptographicHash::hash(records.last() + '\n', QCryptographicHash::Sha256).toHex())));
    QCOMPARE(core->loggingFacts().sealed.fileName, QStringLiteral("2026-12-15_rx_data.txt"));
    QVERIFY(names(spy).indexOf(QStringLiteral("sealed")) < names(spy).indexOf(QStringLiteral("new-day")));
}

void TestEventWatch::runsGoOneAtATimeInOrderWithTheirEnvironment() {
    const QString out = FTemp.filePath(QStringLiteral("order.txt"));
    // Each run notes its start and end: overlapping runs would interleave them.
    const QString program =
        script(QStringLiteral("order.sh"),
               QStringLiteral("echo \"start $CARDWYN_EVENT $CARDWYN_TIME $CARDWYN_PORT "
                              "[$CARDWYN_DETAIL]\" >> '%1'\nsleep 0.1\necho end >> '%1'\n")
                   .arg(out)
                   .toUtf8());
    TEventRunner runner(program);
    QSignalSpy finished(&runner, &TEventRunner::OnFinished);
    const double t = DayCount::fromDateTime(QDateTime(QDate(2016, 3, 7), QTime(12, 1, 7), Qt::UTC));
    // Each script sleeps 0.1 s, so three calls that return within 100 ms cannot have waited for
    // even one run.
    QElapsedTimer clock;
    clock.start();
    runner.run(TStatusEvent{t, QStringLiteral("silent"), QStringLiteral("no line since 12:00:07 UTC")},
               QStringLiteral("/dev/ttyUSB0"));
    runner.run(TStatusEvent{t, QStringLiteral("receiving"), QString()}, QStringLiteral("/dev/ttyUSB0"));
    // Shell syntax in a detail must come out letter for letter: the script gets it as a variable's
    // value, which the shell does not parse again as commands.
    runner.run(TStatusEvent{t, QStringLiteral("new-day"), QStringLiteral("a; $(rm -rf /) `x`")},
               QStringLiteral("/dev/ttyUSB0"));
    // Queued, not waited for.
    QVERIFY(clock.elapsed() < 100);
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(fileBytes(out),
             QByteArray("start silent 2016-03-07T12:01:07 /dev/ttyUSB0 [no line since 12:00:07 UTC]\n"
                        "end\n"
                        "start receiving 2016-03-07T12:01:07 /dev/ttyUSB0 []\n"
                        "end\n"
                        "start new-day 2016-03-07T12:01:07 /dev/ttyUSB0 [a; $(rm -rf /) `x`]\n"
                        "end\n"));
    QCOMPARE(runner.failures(), 0u);
    QCOMPARE(runner.runs(), 3u);
}

void TestEventWatch::aFullQueueDropsAndCounts() {
    const QString program = script(QStringLiteral("slow.sh"), "sleep 0.3\n");
    TEventRunner runner(program);
    QSignalSpy failures(&runner, &TEventRunner::OnFailure);
    QSignalSpy finished(&runner, &TEventRunner::OnFinished);
    // One running, MaxQueued waiting, the rest dropped.
    for (int i = 0; i < TEventRunner::MaxQueued + 6; ++i)
        runner.run(TStatusEvent{UtcNow(), QStringLiteral("silent"), QString::number(i)}, QString());
    // Of MaxQueued + 6 calls one runs, MaxQueued wait and 5 are dropped. The loop never enters the
    // event loop, so no run can finish and free a place meanwhile.
    QCOMPARE(runner.dropped(), 5u);
    QCOMPARE(runner.queued(), qsizetype(TEventRunner::MaxQueued));
    QCOMPARE(failures.count(), 5);
    QVERIFY(failures.at(0).at(0).toString().contains(QStringLiteral("dropped")));
    QCOMPARE(runner.facts().value(QLatin1String("dropped")).toInt(), 5);
    // The queue moves on.
    QTRY_VERIFY(finished.count() >= 2);
}

void TestEventWatch::aHangingRunIsEndedAtTheLimitWithWhatItStarted() {
    const QString pidFile = FTemp.filePath(QStringLiteral("child.pid"));
    // The script starts a child, notes its process id from $! and waits for it. Ending the shell
    // alone would leave the sleep running.
    const QString program =
        script(QStringLiteral("hang.sh"),
               QStringLiteral("sleep 1000 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
    TEventRunner runner(program, 400);
    QSignalSpy failures(&runner, &TEventRunner::OnFailure);
    QSignalSpy finished(&runner, &TEventRunner::OnFinished);
    runner.run(TStatusEvent{UtcNow(), QStringLiteral("silent"), QString()}, QString());
    runner.run(TStatusEvent{UtcNow(), QStringLiteral("receiving"), QString()}, QString());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(runner.ended(), 1u);
    // The limit of 400 ms is less than a whole second, so the message says 0 s.
    QVERIFY2(failures.at(0).at(0).toString().contains(QStringLiteral("(event silent): ended after 0 s")),
             qPrintable(failures.at(0).at(0).toString()));
    QVERIFY(runner.lastFailure().contains(QStringLiteral("ended after")));
    // Its child went with it.
    const pid_t child = pid_t(fileBytes(pidFile).trimmed().toInt());
    // Unreadable text gives 0, and kill() with 0 would address the test's own process group.
    QVERIFY(child > 0);
    // Signal 0 only asks whether the process exists. An ended child that nobody has collected yet
    // still does, so state Z in its stat line counts as gone too.
    QTRY_VERIFY(::kill(child, 0) != 0 ||
                fileBytes(QStringLiteral("/proc/%1/stat").arg(child)).contains(") Z "));
    // The next waiting event runs (and hangs too).
    QTRY_COMPARE(finished.count(), 2);
}

void TestEventWatch::aProgramThatCannotStartOrFailsIsReported() {
    {
        TEventRunner runner(FTemp.filePath(QStringLiteral("missing-program")));
        QSignalSpy failures(&runner, &TEventRunner::OnFailure);
        runner.run(TStatusEvent{UtcNow(), QStringLiteral("port-lost"), QString()}, QString());
        QTRY_COMPARE(failures.count(), 1);
        QVERIFY2(failures.at(0).at(0).toString().contains(QStringLiteral("(event port-lost): cannot start")),
                 qPrintable(failures.at(0).at(0).toString()));
        QCOMPARE(runner.failures(), 1u);
        // A failed start must free the runner, or later events would wait for a run that never
        // ends.
        QVERIFY(!runner.busy());
    }
    {
        TEventRunner runner(script(QStringLiteral("fail.sh"), "exit 3\n"));
        QSignalSpy failures(&runner, &TEventRunner::OnFailure);
        runner.run(TStatusEvent{UtcNow(), QStringLiteral("no-3d"), QString()}, QString());
        QTRY_COMPARE(failures.count(), 1);
        QVERIFY(failures.at(0).at(0).toString().endsWith(
            QStringLiteral("(event no-3d): failed with exit status 3")));
        QCOMPARE(runner.facts().value(QLatin1String("failures")).toInt(), 1);
    }
}

// Runs with a QCoreApplication: an event loop for timers and processes, but no display needed.
QTEST_GUILESS_MAIN(TestEventWatch)
#include "tst_EventWatch.moc"
