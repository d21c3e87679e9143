// The real executable as a logger without a display (--headless), and the window's way
// out when its last write fails and nobody answers the error box: bytes in through a
// pseudo-terminal, day logs and rescue files out, ended by SIGTERM.
#include "DayCount.h"
#include "ProgramOutput.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "SystemTables.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The program's seconds of a tenth: its watchdog fires after 180 ms, its retries start after 200 ms.
const QStringList TestTimings{QStringLiteral("--tick-ms"), QStringLiteral("100")};

// Sets the exact mode with chmod, which the umask does not touch, so 0777 really opens a folder to
// another user. The result is returned so that a test stops at a refused change instead of failing
// later for an unclear reason.
bool chmodPath(const QString &path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

class TestCardwynHeadless : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void headlessRunLogsTheBytesReceivedAndEndsOnSigterm_data();
    void headlessRunLogsTheBytesReceivedAndEndsOnSigterm();
    void headlessRunReportsAPortThatAppearsLater();
    void headlessRunWithAFailedLastWriteRescuesTheLinesAndExits1();
    void windowWithAFailedLastWriteEndsOnASecondSigterm();
    void headlessSaysWhereItLogsAndThatTheWindowsLogToDiskIsOff();
    void headlessReportsAPortThatOpensButNeverSends();
    void headlessContinuesAMarkedDayLogOrMovesItAsideLoudly_data();
    void headlessContinuesAMarkedDayLogOrMovesItAsideLoudly();
    void headlessRescueOutlivesAPrivateTemporaryFolder_data();
    void headlessRescueOutlivesAPrivateTemporaryFolder();

    void aSecondMonitorOnTheSameFolderWritesNothingThereAndExits3();
    void aLockThatCannotBeHadIsLoudAndExits3_data();
    void aLockThatCannotBeHadIsLoudAndExits3();
    void aFolderMadeAgainUnderARunningMonitorIsLeftToTheNextOne();
    void aLinkUnderTodaysNameIsMovedAsideAndItsTargetLeftAlone_data();
    void aLinkUnderTodaysNameIsMovedAsideAndItsTargetLeftAlone();
    void everyEndingSignalKeepsTheLinesAfterTheLastMinuteMark_data();
    void everyEndingSignalKeepsTheLinesAfterTheLastMinuteMark();
    void aBrokenPipeEndsNothing();
    void aContinuedLogKeepsItsBytesAcrossRestarts();
    void linesBeforeSilenceAreOnDiskBeforeAKill();
    void aDayAtAHighRateKeepsEveryLineThroughTrouble_data();
    void aDayAtAHighRateKeepsEveryLineThroughTrouble();
    void aSlowButLivePeerIsNeverRestarted();
    void aPeerThatClosesMidLineLeavesThatLineUnjoined();
    void aPeerSendingNoLineEndKeepsMemoryFlat();
    void theLineServerReportsRefusalsAndServesAHalfClosedReader();
    void theFirstLineAfterUtcMidnightStartsTheNewDaysLog();

private:
    // Starts Cardwyn with the arguments; headless runs have no display at all.
    void start(const QStringList &arguments, bool headless, bool unprivileged = false);
    // Starts the headless monitor on `port` into the test's log folder; true once it says the
    // port opened; `more` are further arguments (TestTimings).
    bool startHeadless(const QString &port, const QStringList &more = {}) {
        start(QStringList{QStringLiteral("--headless"), QStringLiteral("--port"), port,
                          QStringLiteral("--log-dir"), FLogs} +
                  more,
              true);
        return waitForError(QStringLiteral("opened"));
    }
    // Standard error so far, waiting up to the timeout for `text` to appear in it.
    bool waitForError(const QString &text, int timeoutMs = 5000);
    // Writes at the far end and waits until the program has read every byte.
    bool send(TPtyPair &pty, const QByteArray &bytes, int timeoutMs = 5000);
    int terminate();
    QString todaysLogName() const { return DayCount::dayLogName(UtcNow()); }

    // One folder for the whole test object, deleted with it. What a test leaves here is still
    // present for the next one, hence the separate subfolders made in init().
    QTemporaryDir FTemp;
    QString FLogs;
    QString FConfig;
    // The program's data folder (XDG_DATA_HOME), where a rescue goes when the logs' cannot take it.
    QString FData;
    // Reused by the tests, so whatever is set on it stays set: environment, working folder and
    // child modifier carry over into the next start unless they are replaced.
    QProcess FProcess;
    // Standard error gathered so far. Reading takes the text out of QProcess, so it must be
    // appended here or later checks could not see it.
    QString FError;
};

// Runs before every test and every data row. The row's tag is part of the folder name, so "Latin-1
// text" gets a folder ending in "-Latin-1_text" and finds no log from the row before.
void TestCardwynHeadless::init() {
    QVERIFY(FTemp.isValid());
    // QTemporaryDir makes its folder accessible to the owner only. A program running as nobody
    // could not even pass through it to reach the log folder.
    QVERIFY(chmodPath(FTemp.path(), 0777));
    FLogs = FTemp.filePath(
        QStringLiteral("logs-%1-%2")
            .arg(QLatin1String(QTest::currentTestFunction()))
            .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    // mkpath() is subject to the umask, so the mode has to be set separately afterwards. The same
    // holds for the folders below.
    QVERIFY(QDir().mkpath(FLogs));
    QVERIFY(chmodPath(FLogs, 0777));
    // Settings of their own for each run: a run as nobody could not write root's.
    FConfig = FLogs + QStringLiteral("-config");
    FData = FLogs + QStringLiteral("-data");
    // The "tmp" folder has no test name in it and is shared by all runs; mkpath() also succeeds
    // when the folder already exists.
    for (const QString &folder : {FConfig, FData, FTemp.filePath(QStringLiteral("tmp"))}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(chmodPath(folder, 0777));
    }
    FError.clear();
}

void TestCardwynHeadless::cleanup() {
    // A failed check returns from the test at once and may leave the program running. It has to
    // end here, since FProcess cannot start another program while this one runs.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    // Tests take the write permission away from these folders. Without it an ordinary user could
    // not delete their contents when the temporary folder is removed.
    chmodPath(FLogs, 0777);
    chmodPath(FData, 0777);
}

void TestCardwynHeadless::start(const QStringList &arguments, bool headless, bool unprivileged) {
    using TestPrograms::TDisplay;
    QProcessEnvironment env =
        TestPrograms::environment(headless ? TDisplay::NoPlatform : TDisplay::Offscreen, FConfig);
    env.insert(QStringLiteral("TMPDIR"), FTemp.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FData);
    FProcess.setProcessEnvironment(env);
    // Root is not bound by permission bits: a run that must meet a refused write runs as nobody.
    startAsNobodyUnderRoot(FProcess, unprivileged);
    FProcess.start(QStringLiteral(CARDWYN_EXE), arguments);
}

bool TestCardwynHeadless::waitForError(const QString &text, int timeoutMs) {
    return waitForStandardError(FProcess, FError, text, timeoutMs);
}

bool TestCardwynHeadless::send(TPtyPair &pty, const QByteArray &bytes, int timeoutMs) {
    // Each read is handled whole before the program looks at anything else (a signal
    // included); a moment more for the handling itself.
    return pty.deliver(bytes, 50, timeoutMs);
}

int TestCardwynHeadless::terminate() {
    const int status = TestPrograms::endWith(FProcess);
    FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
    return status;
}

// With false the program gets no --log-dir and is started inside the log folder instead. The same
// file is expected either way.
void TestCardwynHeadless::headlessRunLogsTheBytesReceivedAndEndsOnSigterm_data() {
    QTest::addColumn<bool>("logDirGiven");
    QTest::newRow("into --log-dir") << true;
    QTest::newRow("into the working folder") << false;
}

// Checks both moments of writing. The step from 12:00:59 to 12:01:00 is a minute mark and brings
// the first block to disk while the program runs; the second block has no mark and is written only
// at the end.
void TestCardwynHeadless::headlessRunLogsTheBytesReceivedAndEndsOnSigterm() {
    QFETCH(bool, logDirGiven);
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath()};
    if (logDirGiven)
        arguments << QStringLiteral("--log-dir") << FLogs;
    else
        FProcess.setWorkingDirectory(FLogs);
    start(arguments, true);
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(pty.slavePath())), qPrintable(FError));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();

    // A minute mark writes what came so far, bytes above 127 and a lone CR unchanged.
    const QByteArray first = "UTC Time  : 12:00:59 07.03.16\r\nPosition  : 45m \xB0\xE9 x\ry\r\n\r\n"
                             "UTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, first));
    QTRY_COMPARE(fileBytes(log), first);
    // Lines after the last mark reach the file at the end.
    const QByteArray rest = "Position  : after the mark\r\nFix, Mode : 3D , Fine\r\n";
    QVERIFY(send(pty, rest));
    QCOMPARE(terminate(), 0);
    // Compared again after the end: the last write must add to the file without replacing or
    // repeating the block that was already there.
    QCOMPARE(fileBytes(log), first + rest);
    QVERIFY2(FError.contains(QStringLiteral("day log written: %1").arg(log)), qPrintable(FError));
}

void TestCardwynHeadless::headlessRunReportsAPortThatAppearsLater() {
    const QString link = FTemp.filePath(QStringLiteral("ttyLater"));
    QFile::remove(link);
    start(QStringList{QStringLiteral("--headless"), QStringLiteral("--port"), link,
                      QStringLiteral("--log-dir"), FLogs} +
              TestTimings,
          true);
    QVERIFY2(waitForError(QStringLiteral("Port %1 cannot be opened: No such file or directory").arg(link)),
             qPrintable(FError));
    // Retried by itself (the first retry comes 2 s, here 200 ms, after the failure) until the
    // device comes.
    QVERIFY2(waitForError(
                 QStringLiteral("retry 1: Port %1 cannot be opened: No such file or directory").arg(link)),
             qPrintable(FError));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(QFile::link(pty.slavePath(), link));
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(link), 8000), qPrintable(FError));
    QVERIFY(send(pty, "Position  : late\r\n"));
    QCOMPARE(terminate(), 0);
    QCOMPARE(fileBytes(FLogs + QLatin1Char('/') + todaysLogName()), QByteArray("Position  : late\r\n"));
}

void TestCardwynHeadless::headlessRunWithAFailedLastWriteRescuesTheLinesAndExits1() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // The terminal belongs to the user running the test. As nobody the program could not open it
    // without these permissions.
    QVERIFY(chmodPath(pty.slavePath(), 0666));
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs},
          true, true);
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    const QByteArray marked = "UTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, marked));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    QTRY_COMPARE(fileBytes(log), marked);

    // The folder and the file refuse the last write: the file keeps what it had, the rest
    // is rescued.
    QVERIFY(chmodPath(log, 0444));
    // Both changes are needed: the file's mode stops writing into it, and the folder's mode stops
    // creating a new file beside it or in its place.
    QVERIFY(chmodPath(FLogs, 0555));
    const QByteArray unsaved = "Position  : unsaved one\r\nPosition  : unsaved two\r\n";
    QVERIFY(send(pty, unsaved));
    QCOMPARE(terminate(), 1);
    // The failed write must leave the day log as the minute mark left it, neither cut short nor
    // partly extended.
    QCOMPARE(fileBytes(log), marked);
    const QRegularExpression rescued(QStringLiteral("the unsaved lines are in (\\S+)"));
    const QRegularExpressionMatch match = rescued.match(FError);
    QVERIFY2(match.hasMatch(), qPrintable(FError));
    // The rescue file is read from the path the message names. It holds only the two lines after
    // the mark, not those already in the log.
    QCOMPARE(fileBytes(match.captured(1)), unsaved);
    QVERIFY2(FError.contains(QStringLiteral("the last write of the day log failed")), qPrintable(FError));
}

void TestCardwynHeadless::windowWithAFailedLastWriteEndsOnASecondSigterm() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(chmodPath(pty.slavePath(), 0666));
    start({QStringLiteral("--port"), pty.slavePath(), QStringLiteral("--log-dir"), FLogs}, false, true);
    QVERIFY(FProcess.waitForStarted());
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    // The window opens the port 20 ms after it shows.
    QTRY_VERIFY2_WITH_TIMEOUT(processHoldsFile(FProcess.processId(), pty.slavePath()),
                              qPrintable(QString::fromLocal8Bit(FProcess.readAllStandardError())), 10000);
    const QByteArray marked = "UTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, marked));
    QTRY_VERIFY(fileBytes(log).startsWith(marked));
    const QByteArray before = fileBytes(log);

    QVERIFY(chmodPath(log, 0444));
    QVERIFY(chmodPath(FLogs, 0555));
    const QByteArray unsaved = "Position  : nobody answers\r\n";
    QVERIFY(send(pty, unsaved));
    // The first signal closes as Close would: the write fails and the error box waits.
    ::kill(pid_t(FProcess.processId()), SIGTERM);
    QVERIFY(!FProcess.waitForFinished(500));
    // The second ends it: the unsaved lines go to a rescue file, named on standard error.
    QCOMPARE(terminate(), 1);
    QCOMPARE(fileBytes(log), before);
    const QRegularExpression rescued(QStringLiteral("the unsaved lines are in (\\S+)"));
    const QRegularExpressionMatch match = rescued.match(FError);
    QVERIFY2(match.hasMatch(), qPrintable(FError));
    QCOMPARE(fileBytes(match.captured(1)), unsaved);
}

void TestCardwynHeadless::headlessSaysWhereItLogsAndThatTheWindowsLogToDiskIsOff() {
    // The window was closed with "Log to disk" unticked.
    QVERIFY(QDir().mkpath(FConfig + QStringLiteral("/Ostwyn")));
    // QSettings on Unix keeps its file under XDG_CONFIG_HOME, which start() sets to FConfig. The
    // file must be there before the program starts.
    QVERIFY(writeFile(FConfig + QStringLiteral("/Ostwyn/Cardwyn.conf"), "[General]\nLogToDisk=0\n"));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    // This line explains the "1 line today" expected below: the count includes what an earlier run
    // left in the file, although this run has written nothing yet.
    QVERIFY(writeFile(log, "Position  : from an earlier run\r\n"));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs},
          true);
    QVERIFY2(waitForError(
                 QStringLiteral("Logging %1 to %2: no write yet, 1 line today").arg(pty.slavePath(), log)),
             qPrintable(FError));
    QVERIFY2(
        FError.contains(QStringLiteral("\"Log to disk\" is off in the stored settings; the headless monitor "
                                       "logs all the same")),
        qPrintable(FError));
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(pty.slavePath())), qPrintable(FError));
    QVERIFY(send(pty, "UTC Time  : 12:01:00 07.03.16\r\n"));
    QCOMPARE(terminate(), 0);
    // The new line follows the earlier one: neither the stored setting nor the existing file keeps
    // the monitor from logging.
    QCOMPARE(fileBytes(log),
             QByteArray("Position  : from an earlier run\r\nUTC Time  : 12:01:00 07.03.16\r\n"));
}

void TestCardwynHeadless::headlessReportsAPortThatOpensButNeverSends() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    start(QStringList{QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
                      QStringLiteral("--log-dir"), FLogs} +
              TestTimings,
          true);
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(pty.slavePath())), qPrintable(FError));
    // After the watchdog's 1.8 s (180 ms here): said once, then restarted as a silence, at growing intervals.
    const QRegularExpression nothing(
        QStringLiteral(
            "Nothing received from %1 since \\d\\d:\\d\\d:\\d\\d: check the baud rate, cable and device")
            .arg(QRegularExpression::escape(pty.slavePath())));
    QVERIFY2(waitForError(QStringLiteral("retry 1: Nothing received from %1").arg(pty.slavePath()), 6000),
             qPrintable(FError));
    QVERIFY2(nothing.match(FError).hasMatch(), qPrintable(FError));
    QVERIFY2(waitForError(QStringLiteral("retry 2: Nothing received from %1").arg(pty.slavePath()), 10000),
             qPrintable(FError));
    // One line for the state, one per restart; not one per second.
    QCOMPARE(FError.count(QStringLiteral("Cardwyn: Nothing received from")), 1);
    QCOMPARE(terminate(), 0);
}

void TestCardwynHeadless::headlessContinuesAMarkedDayLogOrMovesItAsideLoudly_data() {
    QTest::addColumn<QByteArray>("earlier");
    // The earlier lines as the continued file holds them; empty when moved aside.
    QTest::addColumn<QByteArray>("continued");
    // The first three bytes are the UTF-8 byte-order mark, which the continued file no longer has.
    // The two-byte characters become single bytes: C2 B0 turns into B0 and C3 9F into DF. The
    // literal is split before the "e" because the compiler would otherwise read it as another hex
    // digit of the escape.
    QTest::newRow("Latin-1 text") << QByteArray("\xEF\xBB\xBFPosition  : 52\xC2\xB0 N, Stra\xC3\x9F"
                                                "e\r\n")
                                  << QByteArray("Position  : 52\xB0 N, Stra\xDF"
                                                "e\r\n");
    // E2 82 AC is the euro sign, U+20AC, which has no place in Latin-1. The file cannot be
    // converted without loss, and the empty second column selects the checks for a file moved
    // aside.
    QTest::newRow("a character beyond it")
        << QByteArray("\xEF\xBB\xBFPosition  : 5 \xE2\x82\xAC\r\n") << QByteArray();
}

void TestCardwynHeadless::headlessContinuesAMarkedDayLogOrMovesItAsideLoudly() {
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, continued);
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    QVERIFY(writeFile(log, earlier));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs},
          true);
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(pty.slavePath())), qPrintable(FError));
    const QByteArray mark = "UTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, mark));
    QCOMPARE(terminate(), 0);
    const QString aside = log + QStringLiteral(".unreadable-1");
    // The converted text and the new line must be in one file, with nothing moved aside and no
    // complaint on standard error.
    if (!continued.isEmpty()) {
        QCOMPARE(fileBytes(log), continued + mark);
        QVERIFY(!QFile::exists(aside));
        QVERIFY2(!FError.contains(QStringLiteral("could not be continued")), qPrintable(FError));
        return;
    }
    // The day log starts afresh with the new line only. The file moved aside keeps its original
    // bytes, mark included, so nothing has been converted in it.
    QCOMPARE(fileBytes(log), mark);
    QCOMPARE(fileBytes(aside), earlier);
    QVERIFY2(
        FError.contains(QStringLiteral("could not be continued (it begins with a byte-order mark and holds "
                                       "characters the ANSI code page cannot write); it was moved to \"%1\"")
                            .arg(aside)),
        qPrintable(FError));
}

void TestCardwynHeadless::headlessRescueOutlivesAPrivateTemporaryFolder_data() {
    QTest::addColumn<bool>("dataWritable");
    QTest::newRow("into the data folder") << true;
    QTest::newRow("onto standard error") << false;
}

void TestCardwynHeadless::headlessRescueOutlivesAPrivateTemporaryFolder() {
    QFETCH(bool, dataWritable);
    // As under the service unit: a temporary folder of its own, gone when it stops.
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(chmodPath(pty.slavePath(), 0666));
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs},
          true, true);
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    // Taken away before a line was sent, so the day log cannot even be created. The lines below
    // hold no minute mark, so the first attempt to write them comes at the end.
    QVERIFY(chmodPath(FLogs, 0555));
    // Without write permission here the program cannot make its rescue folder, which leaves
    // standard error as the last way out.
    if (!dataWritable)
        QVERIFY(chmodPath(FData, 0555));
    const QByteArray unsaved = "Position  : unsaved \xB0 one\r\nFix, Mode : 3D , Fine\r\n";
    QVERIFY(send(pty, unsaved));
    QCOMPARE(terminate(), 1);
    // A rescue file in the temporary folder would vanish with it. The folder is shared by the
    // tests, so a file left there by an earlier run would fail this check as well.
    QVERIFY(QDir(FTemp.filePath(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());
    if (dataWritable) {
        // The name is that of the day log with a numbered ending, in a folder of the program's own
        // below XDG_DATA_HOME.
        const QString rescue =
            FData + QStringLiteral("/Cardwyn/rescue/") + todaysLogName() + QStringLiteral(".rescue-1");
        QVERIFY2(FError.contains(QStringLiteral("the unsaved lines are in %1").arg(rescue)),
                 qPrintable(FError));
        QCOMPARE(fileBytes(rescue), unsaved);
        return;
    }
    // No file can take them: each line as received, in the journal.
    QVERIFY2(FError.contains(QStringLiteral("could not be rescued")), qPrintable(FError));
    // The comparison stops before the byte B0, because how that byte is decoded here depends on
    // the locale. The second line is plain ASCII and is compared up to its line feed, which also
    // shows that its CR is not printed.
    QVERIFY2(FError.contains(QStringLiteral("Cardwyn: unsaved line: Position  : unsaved ")),
             qPrintable(FError));
    QVERIFY2(FError.contains(QStringLiteral("Cardwyn: unsaved line: Fix, Mode : 3D , Fine\n")),
             qPrintable(FError));
}

// Two writers would mix their lines in one file, so the folder belongs to the first monitor. The
// test checks that the second is refused, that the first is undisturbed, and that a killed owner
// does not keep the folder closed.
void TestCardwynHeadless::aSecondMonitorOnTheSameFolderWritesNothingThereAndExits3() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    const QByteArray first = "Position  : first\r\nUTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, first));
    QTRY_COMPARE(fileBytes(log), first);

    // The second one, on a port of its own, names the first and ends with status 3 at once.
    TPtyPair otherPty;
    QVERIFY(otherPty.isValid());
    QProcess second;
    // Gives the second program the same folders and the same lack of a display, so that the log
    // folder's owner is the only thing in its way.
    second.setProcessEnvironment(FProcess.processEnvironment());
    second.start(QStringLiteral(CARDWYN_EXE), {QStringLiteral("--headless"), QStringLiteral("--port"),
                                               otherPty.slavePath(), QStringLiteral("--log-dir"), FLogs});
    // No signal is sent: the second monitor has to end by itself.
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 3);
    const QString refused = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(
        refused.contains(QStringLiteral("written by another monitor, process %1").arg(FProcess.processId())),
        qPrintable(refused));
    QVERIFY2(refused.contains(FLogs), qPrintable(refused));

    // The first keeps every line of its own.
    const QByteArray more = "Position  : more\r\n";
    QVERIFY(send(pty, more));
    QCOMPARE(terminate(), 0);
    QCOMPARE(fileBytes(log), first + more);

    // A lock left by a killed monitor blocks nobody.
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    ::kill(pid_t(FProcess.processId()), SIGKILL);
    QVERIFY(FProcess.waitForFinished(5000));
    // Without this the "opened" of the killed run would satisfy the wait at once.
    FError.clear();
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    const QByteArray last = "Position  : after the kill\r\n";
    QVERIFY(send(pty, last));
    QCOMPARE(terminate(), 0);
    // All three runs must have added to one file, the last one after a program that had no chance
    // to tidy up.
    QCOMPARE(fileBytes(log), first + more + last);
}

// Anything under the lock's name that is not a lock this monitor can take: it says so and
// does not run, rather than write without one.
void TestCardwynHeadless::aLockThatCannotBeHadIsLoudAndExits3_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("it is a folder");
    QTest::newRow("dangling link") << QStringLiteral("link") << QStringLiteral("it is a link");
    QTest::newRow("another user's file") << QStringLiteral("foreign") << QStringLiteral("Permission denied");
}

void TestCardwynHeadless::aLockThatCannotBeHadIsLoudAndExits3() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString lock = FLogs + QStringLiteral("/Cardwyn.lock");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(lock));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(FTemp.filePath(QStringLiteral("nowhere/lock")), lock));
    else if (geteuid() != 0)
        QSKIP("another user's file needs root to make it");
    else
        QVERIFY(writeFile(lock, "1 elsewhere\n"));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs},
          true, kind == QLatin1String("foreign"));
    QVERIFY(FProcess.waitForFinished(10000));
    FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
    QCOMPARE(FProcess.exitCode(), 3);
    QVERIFY2(FError.contains(
                 QStringLiteral("NOT LOGGING: The lock file \"%1\" cannot be used (%2)").arg(lock, reason)),
             qPrintable(FError));
    QVERIFY(QDir(FLogs).entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files).isEmpty());
}

// The folder removed and made again while a monitor runs: it stops writing there, loudly, and
// a monitor started on the new folder keeps every line of its own.
void TestCardwynHeadless::aFolderMadeAgainUnderARunningMonitorIsLeftToTheNextOne() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    const QByteArray first = "Position  : first\r\nUTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, first));
    QTRY_COMPARE(fileBytes(FLogs + QLatin1Char('/') + todaysLogName()), first);
    const QString old = FLogs + QStringLiteral("-old");
    QVERIFY(QDir().rename(FLogs, old));
    QVERIFY(QDir().mkpath(FLogs));
    QVERIFY(chmodPath(FLogs, 0777));

    // A second monitor takes the new folder.
    TPtyPair otherPty;
    QVERIFY(otherPty.isValid());
    QProcess second;
    second.setProcessEnvironment(FProcess.processEnvironment());
    second.start(QStringLiteral(CARDWYN_EXE), {QStringLiteral("--headless"), QStringLiteral("--port"),
                                               otherPty.slavePath(), QStringLiteral("--log-dir"), FLogs});
    QVERIFY(second.waitForStarted());
    const QByteArray theirs = "Position  : theirs\r\nUTC Time  : 12:02:00 07.03.16\r\n";
    QTRY_VERIFY(QFile::exists(FLogs + QStringLiteral("/Cardwyn.lock")));
    QVERIFY(otherPty.write(theirs));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    QTRY_COMPARE(fileBytes(log), theirs);

    // The first one's next write finds its folder gone.
    const QByteArray mine = "Position  : mine\r\nUTC Time  : 12:03:00 07.03.16\r\n";
    QVERIFY(send(pty, mine));
    QVERIFY2(waitForError(QStringLiteral("was removed or replaced while this monitor ran")),
             qPrintable(FError));
    QCOMPARE(terminate(), 3);
    QVERIFY2(FError.contains(QStringLiteral("NOT LOGGING: The folder")), qPrintable(FError));
    // Its lines went to a rescue file, not into the other one's folder.
    QVERIFY2(FError.contains(QStringLiteral("the unsaved lines are in ") + FData), qPrintable(FError));
    QCOMPARE(fileBytes(log), theirs);
    QCOMPARE(fileBytes(old + QLatin1Char('/') + todaysLogName()), first);

    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(fileBytes(log), theirs);
}

// Something other than the day log's own file under today's name, planted before the start
// or between two writes: it is moved aside loudly, nothing is read or written through it, and
// the day log holds this run's lines.
void TestCardwynHeadless::aLinkUnderTodaysNameIsMovedAsideAndItsTargetLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link before the start")
        << QStringLiteral("link") << false << QStringLiteral("it is a link");
    QTest::newRow("link between writes") << QStringLiteral("link") << true << QStringLiteral("it is a link");
    QTest::newRow("dangling link between writes")
        << QStringLiteral("dangling") << true << QStringLiteral("it is a link");
    QTest::newRow("pipe before the start")
        << QStringLiteral("pipe") << false << QStringLiteral("it is no regular file");
}

void TestCardwynHeadless::aLinkUnderTodaysNameIsMovedAsideAndItsTargetLeftAlone() {
    QFETCH(QString, kind);
    QFETCH(bool, whileRunning);
    QFETCH(QString, reason);
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    const QString target = FTemp.filePath(QStringLiteral("outside-%1.txt").arg(QTest::currentDataTag()));
    const QByteArray targetBytes = "Position  : not the receiver's\r\n";
    QVERIFY(writeFile(target, targetBytes));
    auto plant = [&] {
        QFile::remove(log);
        if (kind == QLatin1String("link"))
            return QFile::link(target, log);
        if (kind == QLatin1String("dangling"))
            return QFile::link(target + QStringLiteral(".missing"), log);
        return ::mkfifo(QFile::encodeName(log).constData(), 0666) == 0;
    };
    if (!whileRunning)
        QVERIFY(plant());
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    const QByteArray first = "Position  : first\r\nUTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, first));
    if (whileRunning) {
        QTRY_COMPARE(fileBytes(log), first);
        QVERIFY(plant());
    }
    const QByteArray more = "Position  : more\r\nUTC Time  : 12:02:00 07.03.16\r\n";
    QVERIFY(send(pty, more));
    QVERIFY2(waitForError(QStringLiteral("could not be continued (%1)").arg(reason)), qPrintable(FError));
    QCOMPARE(terminate(), 0);
    QCOMPARE(fileBytes(target), targetBytes);
    QVERIFY(!QFileInfo(log).isSymLink());
    QVERIFY(QFileInfo(log).isFile());
    QCOMPARE(fileBytes(log), first + more);
    // The planted name kept as it was, beside.
    const QFileInfo aside(log + QStringLiteral(".unreadable-1"));
    QCOMPARE(aside.isSymLink(), kind != QLatin1String("pipe"));
}

// Left alone, each of these signals would end the process on the spot and the lines in memory
// would be lost.
void TestCardwynHeadless::everyEndingSignalKeepsTheLinesAfterTheLastMinuteMark_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
}

void TestCardwynHeadless::everyEndingSignalKeepsTheLinesAfterTheLastMinuteMark() {
    QFETCH(int, signal);
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    const QByteArray marked = "Position  : before\r\nUTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, marked));
    QTRY_COMPARE(fileBytes(log), marked);
    QByteArray after;
    // Eighteen lines from 12:01:01 to 12:01:18, the seconds padded to two digits. They stay within
    // the minute already marked, so no new mark writes them and they depend on the signal being
    // handled.
    for (int i = 1; i <= 18; ++i)
        after += "UTC Time  : 12:01:" + QByteArray::number(i).rightJustified(2, '0') + " 07.03.16\r\n";
    QVERIFY(send(pty, after));
    ::kill(pid_t(FProcess.processId()), signal);
    QVERIFY(FProcess.waitForFinished(10000));
    FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
    // A process killed by a signal is reported as CrashExit. NormalExit therefore shows that the
    // program caught the signal and ended in its own way.
    QCOMPARE(FProcess.exitStatus(), QProcess::NormalExit);
    QCOMPARE(FProcess.exitCode(), 0);
    QCOMPARE(fileBytes(log), marked + after);
    QVERIFY2(FError.contains(QStringLiteral("day log written")), qPrintable(FError));
}

void TestCardwynHeadless::aBrokenPipeEndsNothing() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The number is
    // then taken from the program's message.
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs, QStringLiteral("--serve"), QStringLiteral("127.0.0.1:0")},
          true);
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    const QRegularExpression where(QStringLiteral("sharing the received lines on 127\\.0\\.0\\.1:(\\d+)"));
    // There is no separate wait for the sharing message, so it has to be written before the port
    // is reported as opened.
    const QRegularExpressionMatch match = where.match(FError);
    QVERIFY2(match.hasMatch(), qPrintable(FError));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    const QByteArray first = "Position  : one\r\n";
    QVERIFY(send(pty, first));

    // A SIGPIPE of its own, and one from standard error whose reader went away: the next
    // event line (a stream client) writes into the broken pipe.
    ::kill(pid_t(FProcess.processId()), SIGPIPE);
    // Closes the reading end of the pipe. From here on the program's messages cannot be collected,
    // so the rest is judged by its state, exit code and log.
    FProcess.closeReadChannel(QProcess::StandardError);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(match.captured(1).toUInt()));
    QVERIFY(client.waitForConnected(5000));
    // Lines until the client has one: it was taken in, and its event line was written.
    QByteArray second;
    // Up to 50 rounds, each waiting at most 100 ms for the client. Every line sent is added to
    // "second" whether or not the client got it, because the day log must hold them all.
    for (int i = 0; i < 50 && client.bytesAvailable() == 0; ++i) {
        const QByteArray line = "Position  : two " + QByteArray::number(i) + "\r\n";
        QVERIFY(send(pty, line));
        second += line;
        client.waitForReadyRead(100);
    }
    QVERIFY(client.bytesAvailable() > 0);
    QCOMPARE(FProcess.state(), QProcess::Running);
    ::kill(pid_t(FProcess.processId()), SIGTERM);
    QVERIFY(FProcess.waitForFinished(10000));
    QCOMPARE(FProcess.exitStatus(), QProcess::NormalExit);
    QCOMPARE(FProcess.exitCode(), 0);
    QCOMPARE(fileBytes(log), first + second);
}

// The log is continued twice. Expected each time are the old bytes exactly as they were, followed
// by the new ones, with odd line ends neither corrected nor used to split a line.
void TestCardwynHeadless::aContinuedLogKeepsItsBytesAcrossRestarts() {
    // Lone CR and LF inside lines, and a last line without end, as another tool may leave them.
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    const QByteArray earlier = "noise\rinside\r\nUTC Time  : 12:00:00 07.03.16\r\nx\ny\r\nno end";
    QVERIFY(writeFile(log, earlier));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    const QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
                                QStringLiteral("--log-dir"), FLogs};
    start(arguments, true);
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    const QByteArray first = "Position  : a\r\nUTC Time  : 12:01:00 07.03.16\r\n";
    QVERIFY(send(pty, first));
    // The earlier file stops in the middle of a line, so one CR LF is added before the new text.
    // Without it "no end" and "Position  : a" would become one line.
    QTRY_COMPARE(fileBytes(log), earlier + "\r\n" + first);
    QCOMPARE(terminate(), 0);

    // Restarted on the same day, and fed a lone CR itself: nothing before changes.
    start(arguments, true);
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    const QByteArray second = "lone\rCR again\r\nUTC Time  : 12:02:00 07.03.16\r\n";
    QVERIFY(send(pty, second));
    // The file now ends with a complete line, so the second start adds no line end of its own.
    QTRY_COMPARE(fileBytes(log), earlier + "\r\n" + first + second);
    QCOMPARE(terminate(), 0);
    QCOMPARE(fileBytes(log), earlier + "\r\n" + first + second);
}

void TestCardwynHeadless::linesBeforeSilenceAreOnDiskBeforeAKill() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(startHeadless(pty.slavePath(), TestTimings), qPrintable(FError));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    // A burst without a minute mark, then the cable is pulled: the receiver falls silent.
    const QByteArray burst =
        "UTC Time  : 12:00:58 07.03.16\r\nPosition  : unsaved\r\nFix, Mode : 3D , Fine\r\n";
    QVERIFY(send(pty, burst));
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(log), burst, 61000);
    ::kill(pid_t(FProcess.processId()), SIGKILL);
    QVERIFY(FProcess.waitForFinished(5000));
    QCOMPARE(fileBytes(log), burst);
}

namespace {
// Ten minutes of bursts from second `first` on, each ended by its time line, so the last one
// (second 00 of a minute) makes the monitor write everything sent so far.
QByteArray tenMinutes(int first) {
    QByteArray bytes;
    for (int s = first; s < first + 600; ++s) {
        const int t = s + 1;
        bytes += QStringLiteral("Position  : 52 %1.5 N, 013 22.%2 E\r\nFix, Mode : 3D , Fine\r\n"
                                "UTC Time  : %3:%4:%5 07.03.16\r\n")
                     .arg(s % 60)
                     .arg(s % 1000, 3, 10, QLatin1Char('0'))
                     .arg(t / 3600 % 24, 2, 10, QLatin1Char('0'))
                     .arg(t / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(t % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    }
    return bytes;
}
} // namespace

void TestCardwynHeadless::aDayAtAHighRateKeepsEveryLineThroughTrouble_data() {
    QTest::addColumn<QString>("trouble");
    QTest::newRow("edited outside mid-day") << "edited";
    QTest::newRow("full disk, then freed") << "full";
    QTest::newRow("killed mid-day, then restarted") << "killed";
}

void TestCardwynHeadless::aDayAtAHighRateKeepsEveryLineThroughTrouble() {
    // The monitor keeps in memory only what is not on disk yet: whatever happens to the file
    // or the disk, the day log ends holding every line sent, and its seal covers it.
    QFETCH(QString, trouble);
    struct TUnmount {
        QString dir;
        ~TUnmount() {
            if (!dir.isEmpty())
                ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
        }
    } unmount;
    if (trouble == "full") {
        // Room for the day log, its scratch copy and seal, and little more.
        if (::mount("tmpfs", QFile::encodeName(FLogs).constData(), "tmpfs", 0, "size=2m") != 0)
            QSKIP(qPrintable(
                QStringLiteral("Cannot mount a small tmpfs here (%1).").arg(qt_error_string(errno))));
        unmount.dir = FLogs;
    }
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
    const QString filler = FLogs + QStringLiteral("/filler");
    QByteArray sent;
    auto fillTheDisk = [&filler] {
        QFile f(filler);
        if (!f.open(QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'f');
        while (f.write(page) == page.size()) {
        }
        return true;
    };
    for (int part = 0; part < 8; ++part) {
        // The scratch copy gives way to the day log when the disk fills: its room is filled too.
        if (part == 5 && trouble == "full")
            QVERIFY(fillTheDisk());
        if (part == 4) {
            // Mid-day: everything sent is on disk.
            QTRY_COMPARE(fileBytes(log).size(), sent.size());
            if (trouble == "edited") {
                // Cut to half and a byte changed in place, as a careless editor would leave it.
                QVERIFY(QFile::resize(log, sent.size() / 2));
                QFile f(log);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.write("X") == 1);
            } else if (trouble == "full") {
                QVERIFY(fillTheDisk());
            } else {
                ::kill(pid_t(FProcess.processId()), SIGKILL);
                QVERIFY(FProcess.waitForFinished(5000));
                QCOMPARE(fileBytes(log), sent);
                QVERIFY2(startHeadless(pty.slavePath()), qPrintable(FError));
            }
        }
        if (part == 6 && trouble == "full") {
            QVERIFY2(waitForError(QStringLiteral("write failed")), qPrintable(FError));
            QVERIFY(QFile::remove(filler));
        }
        const QByteArray bytes = tenMinutes(part * 600);
        QVERIFY(send(pty, bytes, 10000));
        sent += bytes;
    }
    QTRY_COMPARE(fileBytes(log).size(), sent.size());
    QCOMPARE(terminate(), 0);
    const QByteArray content = fileBytes(log);
    QVERIFY(content == sent);

    // The last record of the seal is the whole file's.
    QByteArray seal = fileBytes(FLogs + QLatin1Char('/') + todaysLogName().replace(".txt", ".seal"));
    seal.chop(1);
    const QByteArray last = seal.mid(seal.lastIndexOf('\n') + 1);
    QVERIFY2(last.contains(" bytes=" + QByteArray::number(sent.size()) + ' '), last.constData());
    QVERIFY2(
        last.contains(" sha256=" + QCryptographicHash::hash(sent, QCryptographicHash::Sha256).toHex() + ' '),
        last.constData());
}

namespace {
// The resident memory of a process, in kB: now ("VmRSS") or at its peak ("VmHWM").
qint64 memoryKb(qint64 pid, const char *field) {
    // Returns -1 when the process is gone or the field is missing, which callers can tell from a
    // real size.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line looks like "VmRSS:   1234 kB". The field name and one more character are cut off, the
    // blanks trimmed and the first word taken, giving 1234. It works with or without the colon in
    // the field name.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').front().toLongLong();
    return -1;
}
} // namespace

void TestCardwynHeadless::aSlowButLivePeerIsNeverRestarted() {
    // A serial device server on a slow link, in seconds of 300 ms: a byte every 30 ms (0.1 s),
    // lines of 0.6-0.9 s (2-3 s), longer than the watchdog's 540 ms (1.8 s).
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    start({QStringLiteral("--headless"), QStringLiteral("--port"),
           QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("--log-dir"), FLogs,
           QStringLiteral("--tick-ms"), QStringLiteral("300")},
          true);
    QVERIFY(server.waitForNewConnection(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    const QByteArray lines = "UTC Time  : 12:00:00 07/03/16\r\nPosition  : 52 12.5 N\r\n";
    for (const char c : lines) {
        peer->write(&c, 1);
        peer->waitForBytesWritten(1000);
        QThread::msleep(30);
    }
    QCOMPARE(terminate(), 0);
    QVERIFY2(!FError.contains(QStringLiteral("retry")), qPrintable(FError));
    QCOMPARE(fileBytes(FLogs + QLatin1Char('/') + todaysLogName()), lines);
}

void TestCardwynHeadless::aPeerThatClosesMidLineLeavesThatLineUnjoined() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    start(QStringList{QStringLiteral("--headless"), QStringLiteral("--port"),
                      QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()),
                      QStringLiteral("--log-dir"), FLogs} +
              TestTimings,
          true);
    QVERIFY(server.waitForNewConnection(10000));
    QTcpSocket *first = server.nextPendingConnection();
    first->write("Position  : whole\r\nUTC Time  : 12:00");
    QVERIFY(first->waitForBytesWritten(1000));
    QThread::msleep(200);
    first->disconnectFromHost();
    // The monitor reconnects by itself; the far end goes on with the next line.
    QVERIFY2(waitForError(QStringLiteral("an unfinished line was logged")), qPrintable(FError));
    QVERIFY(server.waitForNewConnection(15000));
    QTcpSocket *second = server.nextPendingConnection();
    second->write("00 07/03/16\r\nPosition  : 52 12.5 N\r\n");
    QVERIFY(second->waitForBytesWritten(1000));
    QThread::msleep(300);
    QCOMPARE(terminate(), 0);
    QCOMPARE(
        fileBytes(FLogs + QLatin1Char('/') + todaysLogName()),
        QByteArray("Position  : whole\r\nUTC Time  : 12:00\r\n00 07/03/16\r\nPosition  : 52 12.5 N\r\n"));
}

void TestCardwynHeadless::aPeerSendingNoLineEndKeepsMemoryFlat() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    start({QStringLiteral("--headless"), QStringLiteral("--port"),
           QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("--log-dir"), FLogs},
          true);
    QVERIFY(server.waitForNewConnection(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    const qint64 before = memoryKb(FProcess.processId(), "VmRSS:");
    QVERIFY(before > 0);
    // 200 MB without a line end, as fast as the connection takes it, then a real line.
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 200; ++i) {
        peer->write(chunk);
        while (peer->bytesToWrite() > 4 * chunk.size())
            QVERIFY(peer->waitForBytesWritten(10000));
    }
    peer->write("\r\nPosition  : after the flood\r\n");
    while (peer->bytesToWrite() > 0)
        QVERIFY(peer->waitForBytesWritten(10000));
    QVERIFY2(waitForError(QStringLiteral("a line without line end was cut")), qPrintable(FError));
    const qint64 peak = memoryKb(FProcess.processId(), "VmHWM:");
    QCOMPARE(terminate(), 0);
    qInfo("resident memory: %lld kB before, %lld kB at the peak", before, peak);
    // A bounded read-ahead grows it by 1-1.4 MiB; reading all that comes, by 6 MiB and more.
    QVERIFY2(
        peak - before < 4 * 1024,
        qPrintable(QStringLiteral("a peer flooding without line ends grew the monitor from %1 kB to %2 kB: "
                                  "its read-ahead is not bounded")
                       .arg(before)
                       .arg(peak)));
    const QByteArray logged = fileBytes(FLogs + QLatin1Char('/') + todaysLogName());
    QVERIFY(logged.endsWith("\r\nPosition  : after the flood\r\n"));
    QVERIFY(!FError.contains(QStringLiteral("retry")));
}

void TestCardwynHeadless::theLineServerReportsRefusalsAndServesAHalfClosedReader() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs, QStringLiteral("--serve"), QStringLiteral("127.0.0.1:0")},
          true);
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("sharing the received lines on 127\\.0\\.0\\.1:(\\d+)"))
            .match(FError);
    QVERIFY2(match.hasMatch(), qPrintable(FError));
    const quint16 port = quint16(match.captured(1).toUInt());

    // A reader that sends nothing and closes its sending side, as socat - TCP:... </dev/null.
    QTcpSocket halfClosed;
    halfClosed.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(halfClosed.waitForConnected(5000));
    // Ends the sending direction only. The server sees end of input but can still write, and it
    // must not take this for a reader that has gone away.
    QVERIFY(::shutdown(int(halfClosed.socketDescriptor()), SHUT_WR) == 0);
    QVERIFY(waitForError(QStringLiteral("stream client")));
    // 39 more: 31 are served, 8 refused, each one said.
    std::vector<std::unique_ptr<QTcpSocket>> others;
    // With the half-closed reader 40 clients ask for 32 places, which leaves 8 to be refused.
    // Connecting succeeds for these as well, because the system completes the connection before
    // the program turns it away. The vector keeps the sockets open so that places stay taken.
    for (int i = 0; i < 39; ++i) {
        others.push_back(std::make_unique<QTcpSocket>());
        others.back()->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(others.back()->waitForConnected(5000));
    }
    // The expression is evaluated again at each try, so new messages are appended to FError while
    // waiting and the count grows until it reaches 8.
    QTRY_COMPARE_WITH_TIMEOUT((FError += QString::fromLocal8Bit(FProcess.readAllStandardError()))
                                  .count(QStringLiteral("refused: 32 clients are connected already")),
                              8, 10000);
    const QByteArray line = "Position  : shared\r\n";
    QVERIFY(send(pty, line));
    QByteArray got;
    // The line may arrive in pieces, so each try adds what has come until its full length is
    // there.
    QTRY_VERIFY((got += halfClosed.readAll()).size() >= line.size());
    QCOMPARE(got, line);
    QCOMPARE(terminate(), 0);
    // No client may be reported as having left, the half-closed one included: it still held its
    // place at the end.
    QVERIFY2(!FError.contains(QStringLiteral("left")), qPrintable(FError));
}

void TestCardwynHeadless::theFirstLineAfterUtcMidnightStartsTheNewDaysLog() {
    // The clock of the program is set a few seconds before midnight and runs on from there;
    // the first lines arrive before midnight even on a slow start.
    const QString faketime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    if (!QFile::exists(faketime))
        QSKIP(
            "libfaketime is not installed here; the core's own test covers midnight with an injected clock");
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QProcessEnvironment env = TestPrograms::environment(TestPrograms::TDisplay::None, FConfig);
    env.insert(QStringLiteral("LD_PRELOAD"), faketime);
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2016-03-07 23:59:54"));
    FProcess.setProcessEnvironment(env);
    FProcess.setChildProcessModifier({});
    FProcess.start(QStringLiteral(CARDWYN_EXE), {QStringLiteral("--headless"), QStringLiteral("--port"),
                                                 pty.slavePath(), QStringLiteral("--log-dir"), FLogs});
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    QVERIFY2(FError.contains(QStringLiteral("2016-03-07_rx_data.txt")), qPrintable(FError));
    const QByteArray oldDay = "UTC Time  : 23:59:58 07.03.16\r\nPosition  : old day\r\n";
    QVERIFY(send(pty, oldDay));
    // The receiver's first line of the new day, once the program's clock has passed midnight.
    QTest::qWait(6500);
    const QByteArray newDay = "UTC Time  : 00:00:00 08.03.16\r\nPosition  : new day\r\n";
    QVERIFY(send(pty, newDay));
    QVERIFY2(waitForError(QStringLiteral("new UTC day: day log 2016-03-08_rx_data.txt")), qPrintable(FError));
    QCOMPARE(terminate(), 0);
    QCOMPARE(fileBytes(FLogs + QStringLiteral("/2016-03-07_rx_data.txt")), oldDay);
    QCOMPARE(fileBytes(FLogs + QStringLiteral("/2016-03-08_rx_data.txt")), newDay);
}

// The test itself needs no display either: it only starts processes and exchanges bytes, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCardwynHeadless)
#include "tst_CardwynHeadless.moc"
