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
    for (const QString &folder : {FConfig, FTemp.filePath(QStringLiteral("tmp"))}) {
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
    QVERIFY2(waitForError(QStringLiteral("Port lost: No such file or directory")), qPrintable(FError));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(QFile::link(pty.slavePath(), link));
    // Retried by itself (the first retry comes 2 s after the failure).
    QVERIFY2(waitForError(QStringLiteral("port %1 opened").arg(link), 8000), qPrintable(FError));
    QVERIFY2(FError.contains(QStringLiteral("retry 1: Port lost: No such file or directory")),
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

QTEST_GUILESS_MAIN(TestCardwynHeadless)
#include "tst_CardwynHeadless.moc"
