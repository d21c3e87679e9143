// The monitor's core without any widget: the order the line handler keeps, the typed
// changes it reports, the icon it asks for, and what it does at a new UTC day.
#include "ComDataPacket.h"
#include "ComPort.h"
#include "DayCount.h"
#include "MemoryCable.h"
#include "MonitorCore.h"
#include "MonitorServices.h"
#include "MonitorSettings.h"
#include "TestSupport.h"
#include "Timer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Cardwyn;
using ReceiverLines::LineKind;

class TestMonitorCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void creationSetsTheDesignedState();
    void aLineIsInTheDayLogBeforeItsKindIsReported();
    void theMinuteMarkWritesAfterTheLabelStep();
    void linesOfEachKindAreReported_data();
    void linesOfEachKindAreReported();
    void theFixIconFollowsOnceAfterItsTimer();
    void aNewUtcDayIsReportedBeforeTheLine();
    void theFirstLineAfterMidnightGoesIntoTheNewDaysLog_data();
    void theFirstLineAfterMidnightGoesIntoTheNewDaysLog();
    void aCutLineIsReported();
    void loggingOffWritesNothing();
    void linesReachTheDiskWithinTheSaveIntervalWithoutAMinuteMark();
    void linesReachTheDiskWhenTheReceiverFallsSilent();
    void bytesKeepTheWatchdogQuietAndAnUnfinishedLineEndsAtTheRestart();
    void bytesThatNeverMakeALineAreNothingReceivedWithoutARestart();
    void aPortLostAgainBeforeItsFirstByteIsOneLossSinceItsStart();
    void aSetupWhoseReopenFailsSaysWhyAndRetriesForThatReason();
    void aTestsTickShortensTheLinksTimersButNotTheDisplays_data();
    void aTestsTickShortensTheLinksTimersButNotTheDisplays();

private:
    std::unique_ptr<TMonitorCore> makeCore() {
        TMonitorOptions options;
        options.logFolder = FLogs;
        options.port = QStringLiteral("/dev/null-core");
        return std::make_unique<TMonitorCore>(options);
    }
    // A core on the memory cable, into the test's log folder.
    TMonitorOptions cableOptions(const TMemoryCable &cable) const {
        TMonitorOptions options;
        options.logFolder = FLogs;
        options.port = QStringLiteral("ttyMEM");
        options.drivers = cable.drivers();
        return options;
    }
    QString todaysLog() const { return FLogs + QLatin1Char('/') + DayCount::dayLogName(UtcNow()); }

    QTemporaryDir FTemp;
    QString FLogs;
    // The clock source captures this object and reads the field at each call, so an assignment
    // counts from the next reading on.
    QDateTime FNow;
};

void TestMonitorCore::initTestCase() {
    QVERIFY(FTemp.isValid());
    keepMonitorSettingsIn(FTemp.filePath("settings"));
}

void TestMonitorCore::init() {
    clearMonitorSettings();
    // The folder belongs to the test function, not to the data row: rows of one function share it
    // and can find each other's files.
    FLogs = FTemp.filePath(QStringLiteral("logs-%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(FLogs));
    // Noon is far from a day change, so a test crosses midnight only when it moves FNow itself.
    FNow = QDateTime(QDate(2016, 3, 7), QTime(12, 0, 30), Qt::UTC);
    Clock::setSource([this] { return FNow; });
}

void TestMonitorCore::cleanup() {
    // The source holds a pointer to this object. It is taken out after each test, and init() puts
    // it back for the next one.
    Clock::setSource({});
}

void TestMonitorCore::creationSetsTheDesignedState() {
    auto core = makeCore();
    QCOMPARE(core->packets().StopString(), QStringLiteral("\r\n"));
    QCOMPARE(core->port().Port(), QStringLiteral("/dev/null-core"));
    QCOMPARE(core->port().BaudRate(), TBaudRate::br4800);
    QCOMPARE(core->dayLog().logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    // State 3 stands for GREENLED, yet the first icon asked for below is REDLED: the shown state
    // at creation is not the state of the first icon.
    QCOMPARE(core->ShownFixState(), TFixState(3));
    QCOMPARE(core->RetryCount(), 0);
    QVERIFY(!core->Running());
    QVERIFY(core->fixModeTimer().enabled());
    QCOMPARE(core->watchdogTimer().interval(), 1800);
    QCOMPARE(core->rxTimer().interval(), 140);
    QVERIFY(core->quietStatus().isEmpty());
    // The red icon comes 50 ms after creation, before any line.
    QSignalSpy icons(core.get(), &TMonitorCore::OnIcon);
    // The spy is connected after the core was built and still misses nothing: a timer can fire
    // only once the event loop runs, and this wait is the first to run it.
    QTRY_COMPARE(icons.size(), 1);
    QCOMPARE(icons[0][0].toString(), QStringLiteral("REDLED"));
}

void TestMonitorCore::aLineIsInTheDayLogBeforeItsKindIsReported() {
    auto core = makeCore();
    // The values are taken inside the handler, since a check after feed() would see only the final
    // state and could not prove the order.
    QList<qsizetype> linesAtReport;
    QList<bool> rxAtReport;
    connect(core.get(), &TMonitorCore::OnLine, this, [&](LineKind, const QString &) {
        linesAtReport << core->dayLog().lines().count();
        rxAtReport << core->receiveLed();
    });
    QSignalSpy rx(core.get(), &TMonitorCore::OnReceiveLed);
    core->feed("Position  : a\r\nno kind\r\nPDOP      :  3\r\n");
    QCOMPARE(linesAtReport, (QList<qsizetype>{1, 3}));
    QCOMPARE(rxAtReport, (QList<bool>{true, true}));
    QVERIFY(core->watchdogTimer().enabled());
    QVERIFY(core->rxTimer().enabled());
    QVERIFY(rx.size() >= 1);
    // The receive LED goes out 140 ms after the first line that found its timer stopped.
    QTRY_VERIFY(!core->receiveLed());
    QCOMPARE(rx.last()[0].toBool(), false);
}

void TestMonitorCore::theMinuteMarkWritesAfterTheLabelStep() {
    auto core = makeCore();
    // Starts as true so that the check below also fails if the handler is never called.
    bool fileAtReport = true;
    connect(core.get(), &TMonitorCore::OnLine, this, [&] { fileAtReport = QFile::exists(todaysLog()); });
    // Second 00 makes this line a minute mark. The handler still finds no file, and the file is
    // complete when feed() returns, so the write happens within the same call, after the report.
    core->feed("UTC Time  : 12:01:00 07.03.16\r\n");
    QVERIFY(!fileAtReport);
    QCOMPARE(fileBytes(todaysLog()), QByteArray("UTC Time  : 12:01:00 07.03.16\r\n"));
}

// A kind of -1 stands for a line that must not be reported; the column is an int so that it can
// hold this value beside the enum's own.
void TestMonitorCore::linesOfEachKindAreReported_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::newRow("time") << QByteArray("UTC Time  : 12:00:05 07.03.16") << int(LineKind::Time);
    QTest::newRow("position") << QByteArray("Position  : x") << int(LineKind::Position);
    QTest::newRow("PDOP") << QByteArray("PDOP      :  3") << int(LineKind::Pdop);
    QTest::newRow("PDOP and satellites") << QByteArray("PDOP; sats: 2; 7") << int(LineKind::PdopSats);
    QTest::newRow("numbers") << QByteArray("Sat PRN   : 12,00,05") << int(LineKind::SatPrn);
    QTest::newRow("levels") << QByteArray("Sat level : 7,0,3") << int(LineKind::SatLevel);
    QTest::newRow("fix") << QByteArray("Fix, Mode : 3D , Fine") << int(LineKind::FixMode);
    QTest::newRow("average") << QByteArray("Avg. Posn.: y") << int(LineKind::AvgPosn);
    QTest::newRow("lower case") << QByteArray("utc time  : 12:00:05") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestMonitorCore::linesOfEachKindAreReported() {
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    auto core = makeCore();
    QSignalSpy lines(core.get(), &TMonitorCore::OnLine);
    QSignalSpy views(core.get(), &TMonitorCore::OnSatelliteView);
    core->feed(line + "\r\n");
    if (kind < 0) {
        QCOMPARE(lines.size(), 0);
    } else {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(int(lines[0][0].value<LineKind>()), kind);
        QCOMPARE(lines[0][1].toString(), QString::fromLatin1(line));
    }
    // Bars and summary change with a level line only.
    QCOMPARE(views.size(), kind == int(LineKind::SatLevel) ? 1 : 0);
    // The count is 1 for the rows without a kind too, even for the empty line: being logged does
    // not depend on being recognised.
    QCOMPARE(core->dayLog().lines().count(), 1);
}

void TestMonitorCore::theFixIconFollowsOnceAfterItsTimer() {
    auto core = makeCore();
    QSignalSpy icons(core.get(), &TMonitorCore::OnIcon);
    QTRY_COMPARE(icons.size(), 1); // red at start
    // Both lines are handled in one call, before the icon timer can fire. The state goes to 1 and
    // then to 2, so only LIGHTGREENLED is asked for and the yellow icon of state 1 never appears.
    // The red icon had to be waited for first, or it could not be told from this one.
    core->feed("Fix, Mode : 2D , Inactive\r\nFix, Mode : 3D , Coarse\r\n");
    QCOMPARE(core->FixState(), TFixState(2));
    QCOMPARE(icons.size(), 1);
    QTRY_COMPARE(icons.size(), 2);
    QCOMPARE(icons[1][0].toString(), QStringLiteral("LIGHTGREENLED"));
    QCOMPARE(core->iconName(), QStringLiteral("LIGHTGREENLED"));
    QTest::qWait(100);
    QCOMPARE(icons.size(), 2);
}

void TestMonitorCore::aNewUtcDayIsReportedBeforeTheLine() {
    auto core = makeCore();
    QSignalSpy days(core.get(), &TMonitorCore::OnDayChange);
    core->feed("Position  : before midnight\r\n");
    FNow = QDateTime(QDate(2016, 3, 8), QTime(0, 0, 1), Qt::UTC);
    // The core notices the new day when this line arrives. The earlier line had no minute mark and
    // no event loop ran, so it was still unsaved; the day change has to write it to the old file
    // before the log starts again with one line.
    core->feed("Position  : after midnight\r\n");
    QCOMPARE(days.size(), 1);
    QCOMPARE(days[0][0].toString(), QStringLiteral("2016-03-08_rx_data.txt"));
    QCOMPARE(core->dayLog().logFileName(), QStringLiteral("2016-03-08_rx_data.txt"));
    // With logging on, the old day's lines went to the old day's file; the new line is the
    // new day's.
    QCOMPARE(fileBytes(FLogs + QStringLiteral("/2016-03-07_rx_data.txt")),
             QByteArray("Position  : before midnight\r\n"));
    QCOMPARE(core->dayLog().lines().toStringList(),
             QStringList{QStringLiteral("Position  : after midnight")});
}

void TestMonitorCore::theFirstLineAfterMidnightGoesIntoTheNewDaysLog_data() {
    QTest::addColumn<bool>("logging");
    QTest::newRow("logging on") << true;
    QTest::newRow("logging off, switched on later") << false;
}

void TestMonitorCore::theFirstLineAfterMidnightGoesIntoTheNewDaysLog() {
    QFETCH(bool, logging);
    // Both rows use the same folder, so files left by the first would otherwise be read as results
    // of the second.
    for (const QString &day : {QStringLiteral("2016-03-07"), QStringLiteral("2016-03-08")})
        QFile::remove(FLogs + QLatin1Char('/') + day + QStringLiteral("_rx_data.txt"));
    auto core = makeCore();
    core->setLogging(logging);
    FNow = QDateTime(QDate(2016, 3, 7), QTime(23, 59, 59, 900), Qt::UTC);
    // The line of second 00 is a minute mark and can be written at once; the line of second 59
    // stays unsaved until the day changes.
    core->feed("UTC Time  : 23:59:00 07.03.16\r\nUTC Time  : 23:59:59 07.03.16\r\n");
    // The receiver's time line of second 00 of the new day, received at 00:00:00 UTC.
    FNow = QDateTime(QDate(2016, 3, 8), QTime(0, 0, 0), Qt::UTC);
    // This line is a minute mark and the first of the new day at once. If the mark were handled
    // before the day change, the line would end up in the old day's file.
    core->feed("UTC Time  : 00:00:00 08.03.16\r\n");
    // In the row that began with logging off, the midnight line is already held in the log.
    // Switching on now and closing the log must write it together with the line that follows.
    core->setLogging(true);
    core->feed("Position  : new day\r\n");
    core->closeDayLog();
    const QByteArray oldDay = fileBytes(FLogs + QStringLiteral("/2016-03-07_rx_data.txt"));
    if (logging)
        QCOMPARE(oldDay, QByteArray("UTC Time  : 23:59:00 07.03.16\r\nUTC Time  : 23:59:59 07.03.16\r\n"));
    else
        QVERIFY(!oldDay.contains("08.03.16"));
    QCOMPARE(fileBytes(FLogs + QStringLiteral("/2016-03-08_rx_data.txt")),
             QByteArray("UTC Time  : 00:00:00 08.03.16\r\nPosition  : new day\r\n"));
}

void TestMonitorCore::aCutLineIsReported() {
    auto core = makeCore();
    const qsizetype bound = TComDataPacket::DefaultMaxBufferSize;
    QSignalSpy cuts(core.get(), &TMonitorCore::OnLineCut);
    // The line is 50 bytes over the bound, and those 50 are reported as lost. The log's size is
    // the bound plus 2 because the line end is counted with the kept bytes.
    core->feed(QByteArray(bound + 50, 'x') + "\r\n");
    QCOMPARE(cuts.size(), 1);
    QCOMPARE(cuts[0][0].toLongLong(), 50);
    QCOMPARE(cuts[0][1].toLongLong(), 1);
    QCOMPARE(core->dayLog().lines().byteSize(), bound + 2);
}

void TestMonitorCore::loggingOffWritesNothing() {
    auto core = makeCore();
    core->setLogging(false);
    // A minute mark and closing the log both write when logging is on, so both are tried here.
    core->feed("UTC Time  : 12:01:00 07.03.16\r\n");
    QVERIFY(!QFile::exists(todaysLog()));
    core->closeDayLog();
    QVERIFY(!QFile::exists(todaysLog()));
}

void TestMonitorCore::linesReachTheDiskWithinTheSaveIntervalWithoutAMinuteMark() {
    TMonitorOptions options;
    options.logFolder = FLogs;
    options.port = QStringLiteral("/dev/null-core");
    options.timings.watchdog = 60000; // never silent here
    options.timings.save = 300;
    TMonitorCore core(options);
    // A receiver that talks without pause but never sends second 00.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QByteArray sent;
    qint64 savedAfter = -1;
    // The seconds run from 10 to at most 49, so they keep two digits and never reach 00. Forty
    // steps of 25 ms give about a second, well beyond the 300 ms save interval.
    for (int i = 0; i < 40 && savedAfter < 0; ++i) {
        const QByteArray line = "UTC Time  : 12:00:" + QByteArray::number(10 + i) + " 07.03.16\r\n";
        core.feed(line);
        sent += line;
        QTest::qWait(25);
        if (fileBytes(todaysLog()).startsWith("UTC Time  : 12:00:10"))
            savedAfter = sinceFirst.elapsed();
    }
    QVERIFY(savedAfter >= 0);
    // An append, as at a minute mark; the interval runs from the first unsaved line.
    QVERIFY(core.dayLog().stats().rewrites + core.dayLog().stats().appends >= 1);
    // The file may lag behind the lines sent, but it must be an exact beginning of them: nothing
    // lost, doubled or out of order.
    QVERIFY(sent.startsWith(fileBytes(todaysLog())));
    // Nothing to write: the timer stops.
    core.feed("UTC Time  : 12:01:00 07.03.16\r\n");
    QVERIFY(!core.saveTimer().enabled());
    // Logging off: nothing waits for the disk.
    core.setLogging(false);
    core.feed("Position  : off\r\n");
    QVERIFY(!core.saveTimer().enabled());
}

void TestMonitorCore::linesReachTheDiskWhenTheReceiverFallsSilent() {
    TMonitorOptions options;
    options.logFolder = FLogs;
    options.port = QStringLiteral("/dev/null-core");
    options.timings.watchdog = 200;
    TMonitorCore core(options);
    // Feeding a line arms the watchdog even though start() was not called. The line has no second
    // 00, so the file is still absent directly afterwards.
    core.feed("Position  : before the cable was pulled\r\n");
    QVERIFY(!QFile::exists(todaysLog()));
    QTRY_COMPARE(fileBytes(todaysLog()), QByteArray("Position  : before the cable was pulled\r\n"));
    QCOMPARE(core.RetryCount(), 0); // not running: the silence is written, nothing restarted
}

void TestMonitorCore::bytesKeepTheWatchdogQuietAndAnUnfinishedLineEndsAtTheRestart() {
    TMemoryCable cable;
    TMonitorOptions options = cableOptions(cable);
    options.timings.watchdog = 1000;
    options.timings.restartPause = 100;
    TMonitorCore core(options);
    QSignalSpy cuts(&core, &TMonitorCore::OnLineCut);
    core.start();
    QVERIFY(core.port().Connected());
    // A line at one byte per 100 ms takes longer than the watchdog's time, and is not silence.
    const QByteArray slow = "UTC Time  : 12:00:01\r\nPosition  : 52";
    for (const char c : slow) {
        cable.send(QByteArray(1, c));
        QTest::qWait(100);
    }
    QCOMPARE(core.RetryCount(), 0);
    // Then it stops mid-line: the restart comes, and the unfinished bytes are a line of their
    // own, never joined to what comes after the reopen.
    QTRY_COMPARE(core.RetryCount(), 1);
    QCOMPARE(core.dayLog().lines().toStringList(), (QStringList{"UTC Time  : 12:00:01", "Position  : 52"}));
    QCOMPARE(cuts.size(), 1);
    QCOMPARE(cuts[0][0].toLongLong(), 0);
    QTRY_VERIFY(core.port().Connected());
    cable.send(".5 N\r\n");
    QTRY_COMPARE(core.dayLog().lines().count(), 3);
    QCOMPARE(core.dayLog().lines().toStringList().last(), QStringLiteral(".5 N"));
    // The silence before the restart wrote the lines received so far.
    QCOMPARE(fileBytes(todaysLog()), QByteArray("UTC Time  : 12:00:01\r\nPosition  : 52\r\n"));
    core.closePort();
}

void TestMonitorCore::aSetupWhoseReopenFailsSaysWhyAndRetriesForThatReason() {
    TMemoryCable cable;
    TMonitorOptions options = cableOptions(cable);
    options.timings.retryFirst = 100;
    TMonitorCore core(options);
    core.start();
    QVERIFY(core.port().Connected());
    // The adapter is pulled while the dialog shows: the reopen after it fails.
    QString message;
    try {
        core.setup([&cable](TComPort &) {
            cable.pull();
            return true;
        });
    } catch (const EError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
    // The person sees the port's message; the status and the retries carry the reason itself.
    QCOMPARE(core.linkStatus().state, TLinkState::PortLost);
    QCOMPARE(core.linkStatus().reason, QStringLiteral("No such file or directory"));
    QVERIFY(core.retrying());
    cable.plugIn();
    QTRY_VERIFY(core.port().Connected());
    core.closePort();
}

void TestMonitorCore::bytesThatNeverMakeALineAreNothingReceivedWithoutARestart() {
    // A wrong baud rate: bytes keep coming, never a line end. The link stays open (bytes are
    // no silence), but after the watchdog's time the status says that no line came.
    TMemoryCable cable;
    TMonitorOptions options = cableOptions(cable);
    options.timings.watchdog = 500;
    TMonitorCore core(options);
    core.start();
    QVERIFY(core.port().Connected());
    QCOMPARE(core.linkStatus().state, TLinkState::Awaiting);
    const double opened = core.linkStatus().since;
    for (int i = 0; i < 10 && core.linkStatus().state == TLinkState::Awaiting; ++i) {
        cable.send(QByteArray("\xf0\x0f\xe6", 3));
        QTest::qWait(100);
        FNow = FNow.addMSecs(100);
    }
    QTRY_COMPARE(core.linkStatus().state, TLinkState::NothingReceived);
    QCOMPARE(core.linkStatus().since, opened);
    QCOMPARE(core.RetryCount(), 0);
    QVERIFY(core.port().Connected());
    // The first line ends it.
    cable.send("\r\nUTC Time  : 12:00:01\r\n");
    QTRY_COMPARE(core.linkStatus().state, TLinkState::Receiving);
    core.closePort();
}

void TestMonitorCore::aPortLostAgainBeforeItsFirstByteIsOneLossSinceItsStart() {
    // A driver whose every wait fails (error 995) opens fine and is lost at once, again and
    // again: one lost port since the first loss, its retries counting on, not a loss each time.
    TMemoryCable cable;
    TMonitorOptions options;
    options.logFolder = FLogs;
    options.port = QStringLiteral("ttyMEM");
    options.drivers = cable.drivers();
    options.timings.retryFirst = 10;
    options.timings.retryMax = 80;
    TMonitorCore core(options);
    QSignalSpy opened(&core, &TMonitorCore::OnPortOpened);
    core.start();
    QTRY_COMPARE(opened.size(), 1);
    FNow = FNow.addSecs(1);
    const double firstLoss = DayCount::fromDateTime(FNow);
    for (int loss = 1; loss <= 3; ++loss) {
        cable.pull();
        QTRY_COMPARE(core.linkStatus().state, TLinkState::PortLost);
        QCOMPARE(core.linkStatus().since, firstLoss);
        FNow = FNow.addSecs(5);
        cable.plugIn();
        QTRY_COMPARE(opened.size(), loss + 1);
    }
    QCOMPARE(core.RetryCount(), 3);
    // A byte since the reopen: the port worked, and the next loss is a loss of its own.
    cable.send("UTC Time  : 12:00:01\r\n");
    QTRY_COMPARE(core.linkStatus().state, TLinkState::Receiving);
    cable.pull();
    QTRY_COMPARE(core.linkStatus().state, TLinkState::PortLost);
    QCOMPARE(core.linkStatus().since, DayCount::fromDateTime(FNow));
    core.closePort();
}

void TestMonitorCore::aTestsTickShortensTheLinksTimersButNotTheDisplays_data() {
    QTest::addColumn<QStringList>("arguments");
    // watchdog, restart pause, first and last retry, silence ceiling, save, fix mode, rx, and
    // the end's 10 s wait for the event program
    QTest::addColumn<QList<int>>("timings");
    QTest::newRow("as designed") << QStringList{}
                                 << QList<int>{1800, 1800, 2000, 30000, 60000, 60000, 50, 140, 10000};
    QTest::newRow("a second of 1000 ms") << QStringList{"--tick-ms", "1000"}
                                         << QList<int>{1800, 1800, 2000, 30000, 60000, 60000, 50, 140, 10000};
    QTest::newRow("a second of 100 ms")
        << QStringList{"--tick-ms", "100"} << QList<int>{180, 180, 200, 3000, 6000, 6000, 50, 140, 1000};
    QTest::newRow("a second of 1 ms")
        << QStringList{"--tick-ms", "1"} << QList<int>{1, 1, 2, 30, 60, 60, 50, 140, 10};
}

void TestMonitorCore::aTestsTickShortensTheLinksTimersButNotTheDisplays() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, timings);
    const TCommandLine options = parseCommandLine(QStringList{QStringLiteral("Cardwyn")} + arguments);
    QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
    const TMonitorTimings t = monitorTimings(options);
    QCOMPARE((QList<int>{t.watchdog, t.restartPause, t.retryFirst, t.retryMax, t.silentMax, t.save, t.fixMode,
                         t.rx, inTicks(10000, options)}),
             timings);
}

// The timers and the waiting macros need an event loop, which a QCoreApplication gives without any
// window system.
QTEST_GUILESS_MAIN(TestMonitorCore)
#include "tst_MonitorCore.moc"
