// The real executable as a logger without a display (--headless), and the window's way
// out when its last write fails and nobody answers the error box: bytes in through a
// pseudo-terminal, day logs and rescue files out, ended by SIGTERM.
#include "DayCount.h"
#include "PtyPair.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Root is not bound by permission bits: a run that must meet a refused write runs as nobody.
constexpr uid_t Nobody = 65534;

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

private:
    // Starts Cardwyn with the arguments; headless runs have no display at all.
    void start(const QStringList &arguments, bool headless, bool unprivileged = false);
    // Standard error so far, waiting up to the timeout for `text` to appear in it.
    bool waitForError(const QString &text, int timeoutMs = 5000);
    // Writes at the far end and waits until the program has read every byte.
    bool send(TPtyPair &pty, const QByteArray &bytes, int timeoutMs = 5000);
    int terminate();
    // The program has the device open.
    bool holdsOpen(const QString &device) const {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(FProcess.processId()));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == device)
                return true;
        return false;
    }
    QString todaysLogName() const { return DayCount::dayLogName(UtcNow()); }

    QTemporaryDir FTemp;
    QString FLogs;
    QString FConfig;
    // The program's data folder (XDG_DATA_HOME), where a rescue goes when the logs' cannot take it.
    QString FData;
    QProcess FProcess;
    QString FError;
};

void TestCardwynHeadless::init() {
    QVERIFY(FTemp.isValid());
    QVERIFY(chmodPath(FTemp.path(), 0777));
    FLogs = FTemp.filePath(
        QStringLiteral("logs-%1-%2")
            .arg(QLatin1String(QTest::currentTestFunction()))
            .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    QVERIFY(QDir().mkpath(FLogs));
    QVERIFY(chmodPath(FLogs, 0777));
    // Settings of their own for each run: a run as nobody could not write root's.
    FConfig = FLogs + QStringLiteral("-config");
    FData = FLogs + QStringLiteral("-data");
    for (const QString &folder : {FConfig, FData, FTemp.filePath(QStringLiteral("tmp"))}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(chmodPath(folder, 0777));
    }
    FError.clear();
}

void TestCardwynHeadless::cleanup() {
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    chmodPath(FLogs, 0777);
    chmodPath(FData, 0777);
}

void TestCardwynHeadless::start(const QStringList &arguments, bool headless, bool unprivileged) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!headless)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FConfig);
    env.insert(QStringLiteral("TMPDIR"), FTemp.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FData);
    FProcess.setProcessEnvironment(env);
    if (unprivileged && geteuid() == 0) {
        FProcess.setChildProcessModifier([] {
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(99);
        });
    } else {
        FProcess.setChildProcessModifier({});
    }
    FProcess.start(QStringLiteral(CARDWYN_EXE), arguments);
}

bool TestCardwynHeadless::waitForError(const QString &text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
        if (FError.contains(text))
            return true;
        if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning)
            return false;
        FProcess.waitForReadyRead(50);
    }
}

bool TestCardwynHeadless::send(TPtyPair &pty, const QByteArray &bytes, int timeoutMs) {
    if (!pty.write(bytes))
        return false;
    // The bytes are read once the device's input queue is empty; each read is handled
    // whole before the program looks at anything else (a signal included).
    const int fd = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    int waiting = 1;
    while (!deadline.hasExpired() && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        QThread::msleep(5);
    ::close(fd);
    QThread::msleep(50);
    return waiting == 0;
}

int TestCardwynHeadless::terminate() {
    ::kill(pid_t(FProcess.processId()), SIGTERM);
    if (!FProcess.waitForFinished(10000))
        return -1;
    FError += QString::fromLocal8Bit(FProcess.readAllStandardError());
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -2;
}

void TestCardwynHeadless::headlessRunLogsTheBytesReceivedAndEndsOnSigterm_data() {
    QTest::addColumn<bool>("logDirGiven");
    QTest::newRow("into --log-dir") << true;
    QTest::newRow("into the working folder") << false;
}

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
    QCOMPARE(fileBytes(log), first + rest);
    QVERIFY2(FError.contains(QStringLiteral("day log written: %1").arg(log)), qPrintable(FError));
}

void TestCardwynHeadless::headlessRunReportsAPortThatAppearsLater() {
    const QString link = FTemp.filePath(QStringLiteral("ttyLater"));
    QFile::remove(link);
    start({QStringLiteral("--headless"), QStringLiteral("--port"), link, QStringLiteral("--log-dir"), FLogs},
          true);
    QVERIFY2(waitForError(QStringLiteral("Port %1 cannot be opened: No such file or directory").arg(link)),
             qPrintable(FError));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(QFile::link(pty.slavePath(), link));
    // Retried by itself (the first retry comes 2 s after the failure).
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(link), 8000), qPrintable(FError));
    QVERIFY2(FError.contains(
                 QStringLiteral("retry 1: Port %1 cannot be opened: No such file or directory").arg(link)),
             qPrintable(FError));
    QVERIFY(send(pty, "Position  : late\r\n"));
    QCOMPARE(terminate(), 0);
    QCOMPARE(fileBytes(FLogs + QLatin1Char('/') + todaysLogName()), QByteArray("Position  : late\r\n"));
}

void TestCardwynHeadless::headlessRunWithAFailedLastWriteRescuesTheLinesAndExits1() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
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
    QVERIFY(chmodPath(FLogs, 0555));
    const QByteArray unsaved = "Position  : unsaved one\r\nPosition  : unsaved two\r\n";
    QVERIFY(send(pty, unsaved));
    QCOMPARE(terminate(), 1);
    QCOMPARE(fileBytes(log), marked);
    const QRegularExpression rescued(QStringLiteral("the unsaved lines are in (\\S+)"));
    const QRegularExpressionMatch match = rescued.match(FError);
    QVERIFY2(match.hasMatch(), qPrintable(FError));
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
    QTRY_VERIFY2_WITH_TIMEOUT(holdsOpen(pty.slavePath()),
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
    QVERIFY(writeFile(FConfig + QStringLiteral("/Ostwyn/Cardwyn.conf"), "[General]\nLogToDisk=0\n"));
    const QString log = FLogs + QLatin1Char('/') + todaysLogName();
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
    QCOMPARE(fileBytes(log),
             QByteArray("Position  : from an earlier run\r\nUTC Time  : 12:01:00 07.03.16\r\n"));
}

void TestCardwynHeadless::headlessReportsAPortThatOpensButNeverSends() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    start({QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
           QStringLiteral("--log-dir"), FLogs},
          true);
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(pty.slavePath())), qPrintable(FError));
    // After the watchdog's 1.8 s: said once, then restarted as a silence, at growing intervals.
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
    QTest::newRow("Latin-1 text") << QByteArray("\xEF\xBB\xBFPosition  : 52\xC2\xB0 N, Stra\xC3\x9F"
                                                "e\r\n")
                                  << QByteArray("Position  : 52\xB0 N, Stra\xDF"
                                                "e\r\n");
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
    if (!continued.isEmpty()) {
        QCOMPARE(fileBytes(log), continued + mark);
        QVERIFY(!QFile::exists(aside));
        QVERIFY2(!FError.contains(QStringLiteral("could not be continued")), qPrintable(FError));
        return;
    }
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
    QVERIFY(chmodPath(FLogs, 0555));
    if (!dataWritable)
        QVERIFY(chmodPath(FData, 0555));
    const QByteArray unsaved = "Position  : unsaved \xB0 one\r\nFix, Mode : 3D , Fine\r\n";
    QVERIFY(send(pty, unsaved));
    QCOMPARE(terminate(), 1);
    QVERIFY(QDir(FTemp.filePath(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());
    if (dataWritable) {
        const QString rescue =
            FData + QStringLiteral("/Cardwyn/rescue/") + todaysLogName() + QStringLiteral(".rescue-1");
        QVERIFY2(FError.contains(QStringLiteral("the unsaved lines are in %1").arg(rescue)),
                 qPrintable(FError));
        QCOMPARE(fileBytes(rescue), unsaved);
        return;
    }
    // No file can take them: each line as received, in the journal.
    QVERIFY2(FError.contains(QStringLiteral("could not be rescued")), qPrintable(FError));
    QVERIFY2(FError.contains(QStringLiteral("Cardwyn: unsaved line: Position  : unsaved ")),
             qPrintable(FError));
    QVERIFY2(FError.contains(QStringLiteral("Cardwyn: unsaved line: Fix, Mode : 3D , Fine\n")),
             qPrintable(FError));
}

QTEST_GUILESS_MAIN(TestCardwynHeadless)
#include "tst_CardwynHeadless.moc"
