// The monitor's serial link through real pseudo-terminals: its designed port settings stored
// at the first run and loaded later, Run / Stop, the Setup button, the silence watchdog and
// its restarts, the close order, and received bytes becoming lines, labels and day log
// bytes. The link session's own rules (run-only port, Setup sequence, retry intervals,
// reasons) are tested without a window in tst_LinkSession.
#include "CardwynForm.h"
#include "ComDataPacket.h"
#include "ComLed.h"
#include "ComPort.h"
#include "DayCount.h"
#include "ErrorBox.h"
#include "LedIcons.h"
#include "MonitorSettings.h"
#include "PtyPair.h"
#include "RegistryAccess.h"
#include "RunningForm.h"
#include "TestSupport.h"
#include "Timer.h"
#include "qvxCheckBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Cardwyn;

namespace {
// The watchdog and the retries, a fifteenth of their real length or less.
const TMonitorTimings Timings = [] {
    TMonitorTimings t;
    t.watchdog = 120;
    t.restartPause = 40;
    t.retryFirst = 60;
    t.retryMax = 240;
    t.silentMax = 480;
    return t;
}();

const QString ComPortKey = QStringLiteral("Software\\Ostwyn\\Cardwyn\\ComPort");

#ifdef Q_OS_WIN
const QString DesignedPort = QStringLiteral("COM4");
#else
const QString DesignedPort = QStringLiteral("/dev/ttyUSB0");
#endif

std::optional<QString> storedText(const QString &name) {
    auto key = Registry::Key::open(TRegistryRoot::CurrentUser, ComPortKey, false);
    return key ? key->readText(name) : std::nullopt;
}
bool storedValueExists(const QString &name) {
    auto key = Registry::Key::open(TRegistryRoot::CurrentUser, ComPortKey, false);
    return key && key->hasValue(name);
}
} // namespace

class TestCardwynLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunStoresTheDesignedSettings();
    void failedFirstStoreIsReportedAndTheDayLogIsStillSetUp();
    void laterRunsLoadTheStoredSettings_data();
    void laterRunsLoadTheStoredSettings();
    void storedSettingsWithoutLogToDiskAreKeptAfterAnUncleanStop();
    void logToDiskIsStoredAtCloseAndRestoredNextRun();
    void runAfterFirstShowOpensThePortAndStopClosesIt();
    void openFailureAtStartIsRetriedWithoutABox();
    void runPressedByAPersonShowsTheSystemsReason();
    void missingRightsAreExplained();
    void aPortHeldByAnotherProgramIsInUseNotAMatterOfRights();
    void aPortTheSystemRefusesWhateverTheRightsIsSaidAsSuch();
    void setupButtonRunsTheLinksSetupAndKeepsRunOrStop();
    void silentReceiverIsRestartedAtGrowingIntervals();
    void silenceShowsTheGreyIconAndStatusUntilALineComes();
    void steadyLinesHoldTheWatchdogOffForSeveralIntervals();
    void watchdogDueAfterThePortWasLostLeavesItToTheRetries();
    void watchdogAfterStopDoesNothing();
    void watchdogLeavesThePortAloneWhileSetupShows();
    void deviceBackUnderItsNameBeforeTheWatchdogFiresIsRunningAgain();
    void cablePulledLongerThanTheWatchdogIsReopenedByItself();
    void portMissingAtStartIsOpenedWhenItAppears();
    void stopEndsTheRetries();
    void bytesAtTheFarEndBecomeLines();
    void overlongStreamWithoutLineEndsIsBounded();
    void closeStopsThePortBeforeTheLastWrite();
    void aGeneratedHourReachesTheDayLogByteForByte();

private:
    std::unique_ptr<TFormMain> makeForm(std::optional<QString> port,
                                        const TMonitorTimings &timings = Timings);
    std::unique_ptr<TFormMain> runningForm(TPtyPair &pty);
    void storeLogToDisk() {
        auto s = monitorSettings();
        s->setValue(QStringLiteral("LogToDisk"), 1);
        s->sync();
    }
    QString todaysLog() const { return FLogs + QLatin1Char('/') + DayCount::dayLogName(UtcNow()); }

    QTemporaryDir FTemp;
    QString FLogs;
    QStringList FErrors;
    int FDialogs = 0;
    std::function<bool(TComPort &)> FDialog;
};

void TestCardwynLink::initTestCase() {
    QVERIFY(FTemp.isValid());
    keepMonitorSettingsIn(FTemp.filePath("settings"));
}

void TestCardwynLink::init() {
    clearMonitorSettings();
    FLogs = FTemp.filePath(QStringLiteral("logs-%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(FLogs));
    FErrors.clear();
    FDialogs = 0;
    FDialog = [](TComPort &) { return false; };
    ErrorBox::setPresenter([this](const QString &, const QString &text) { FErrors << text; });
    Clock::setSource([] { return QDateTime(QDate(2016, 3, 7), QTime(12, 0, 30), Qt::UTC); });
}

void TestCardwynLink::cleanup() {
    ErrorBox::setPresenter({});
    Clock::setSource({});
}

std::unique_ptr<TFormMain> TestCardwynLink::makeForm(std::optional<QString> port,
                                                     const TMonitorTimings &timings) {
    TFormOptions options;
    options.logFolder = FLogs;
    options.port = port;
    options.timings = timings;
    options.setupDialog = [this](TComPort &p, QWidget *) {
        ++FDialogs;
        return FDialog(p);
    };
    return std::make_unique<TFormMain>(options);
}

std::unique_ptr<TFormMain> TestCardwynLink::runningForm(TPtyPair &pty) {
    return shownAndRunning(makeForm(pty.slavePath()));
}

void TestCardwynLink::firstRunStoresTheDesignedSettings() {
    QVERIFY(!RegistryValueExists(QStringLiteral("LogToDisk")));
    auto form = makeForm(std::nullopt);
    QCOMPARE(storedText("Port"), DesignedPort);
    QCOMPARE(storedText("BaudRate"), QStringLiteral("4800"));
    QCOMPARE(storedText("StopBits"), QStringLiteral("1"));
    QCOMPARE(storedText("DataBits"), QStringLiteral("8"));
    QCOMPARE(storedText("Parity"), QStringLiteral("None"));
    QCOMPARE(storedText("FlowControl"), QStringLiteral("None"));
    QVERIFY(!storedValueExists("CustomBaudRate"));
    QCOMPARE(form->core().port().Port(), DesignedPort);
    QVERIFY(form->core().port().DTR());
    // The check box writes only at close.
    QVERIFY(!RegistryValueExists(QStringLiteral("LogToDisk")));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::failedFirstStoreIsReportedAndTheDayLogIsStillSetUp() {
    // A settings folder that may not be written (as root: a step run as "nobody").
    const QString folder = QFileInfo(monitorSettings()->fileName()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    std::unique_ptr<TFormMain> form;
    {
        TUnprivileged nobody;
        form = makeForm(std::nullopt);
    }
    QVERIFY(QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    if (storedValueExists("Port"))
        QSKIP("the settings store could not be made unwritable here");
    QCOMPARE(FErrors, QStringList{QStringLiteral("COM Port Error: Failed to store settings.")});
    QCOMPARE(form->dayLog().logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    QCOMPARE(form->ShownFixState(), TFixState(3));
    form->ComDataPacketPacket(QStringLiteral("Position  : handled"));
    QCOMPARE(form->dayLog().lines().count(), 1);
    QVERIFY(form->close());
    QCOMPARE(fileBytes(todaysLog()), QByteArray("Position  : handled\r\n"));
}

void TestCardwynLink::laterRunsLoadTheStoredSettings_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("port");
    QTest::addColumn<TBaudRate>("baud");
    QTest::addColumn<TParity>("parity");
    QTest::addColumn<TFlowControl>("flow");
    const QVariantMap all{{"Port", "/dev/ttyACM3"}, {"BaudRate", "19200"}, {"StopBits", "2"},
                          {"DataBits", "7"},        {"Parity", "even"},    {"FlowControl", "Hardware"}};
    QTest::newRow("all values, letter case ignored")
        << all << "/dev/ttyACM3" << TBaudRate::br19200 << TParity::Even << TFlowControl::Hardware;
    QVariantMap trailing = all;
    trailing["BaudRate"] = "4800 ";
    QTest::newRow("a baud text with a trailing space gives 9600")
        << trailing << "/dev/ttyACM3" << TBaudRate::br9600 << TParity::Even << TFlowControl::Hardware;
    QVariantMap wrongType = all;
    wrongType["Parity"] = QStringList{"Even", "Odd"};
    QTest::newRow("a value of the wrong type stops the load there")
        << wrongType << "/dev/ttyACM3" << TBaudRate::br19200 << TParity::None << TFlowControl::None;
    QVariantMap custom = all;
    custom["BaudRate"] = "Custom";
    QTest::newRow("custom without its number stops the load after the rate")
        << custom << "/dev/ttyACM3" << TBaudRate::Custom << TParity::None << TFlowControl::None;
    QTest::newRow("missing values give the defaults")
        << QVariantMap{{"BaudRate", "600"}} << "" << TBaudRate::br600 << TParity::None << TFlowControl::None;
}

void TestCardwynLink::laterRunsLoadTheStoredSettings() {
    QFETCH(QVariantMap, stored);
    QFETCH(QString, port);
    QFETCH(TBaudRate, baud);
    QFETCH(TParity, parity);
    QFETCH(TFlowControl, flow);
    storeLogToDisk();
    {
        auto s = monitorSettings();
        s->beginGroup(QStringLiteral("ComPort"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            s->setValue(it.key(), it.value());
        s->endGroup();
        s->sync();
    }
    auto form = makeForm(std::nullopt);
    QCOMPARE(form->core().port().Port(), port);
    QCOMPARE(form->core().port().BaudRate(), baud);
    QCOMPARE(form->core().port().Parity(), parity);
    QCOMPARE(form->core().port().FlowControl(), flow);
    QVERIFY(FErrors.isEmpty()); // load failures are silent
    // Nothing was stored over the values read.
    QCOMPARE(storedText("BaudRate"), stored.value("BaudRate").toString());
}

void TestCardwynLink::storedSettingsWithoutLogToDiskAreKeptAfterAnUncleanStop() {
    // The program was killed before its first normal close: no LogToDisk, but the port the
    // user chose is stored and must survive the next start.
    {
        auto s = monitorSettings();
        s->setValue(QStringLiteral("ComPort/BaudRate"), QStringLiteral("115200"));
        s->setValue(QStringLiteral("ComPort/Port"), QStringLiteral("/dev/ttyS1"));
        s->sync();
    }
    auto form = makeForm(std::nullopt);
    QCOMPARE(form->core().port().BaudRate(), TBaudRate::br115200);
    QCOMPARE(form->core().port().Port(), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(storedText("BaudRate"), QStringLiteral("115200"));
    QCOMPARE(storedText("Port"), QStringLiteral("/dev/ttyS1"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::logToDiskIsStoredAtCloseAndRestoredNextRun() {
    {
        auto form = makeForm(std::nullopt);
        form->CheckBoxLogToDisk->setChecked(false);
        QVERIFY(form->close());
    }
    QVERIFY(RegistryValueExists(QStringLiteral("LogToDisk")));
    QCOMPARE(monitorSettings()->value(QStringLiteral("LogToDisk")).toInt(), 0);
    QVERIFY(!QFile::exists(todaysLog())); // logging was off at close
    auto form = makeForm(std::nullopt);
    QVERIFY(!form->CheckBoxLogToDisk->isChecked());
}

void TestCardwynLink::runAfterFirstShowOpensThePortAndStopClosesIt() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = makeForm(pty.slavePath());
    QVERIFY(!form->core().port().Connected());
    form->show();
    QTRY_VERIFY_WITH_TIMEOUT(form->core().port().Connected(), 2000);
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(form->Running());

    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QVERIFY(!form->core().port().Connected());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Run"));
    QVERIFY(!form->Running());

    // By the port's state: a port closed behind the button's back is opened by the next press.
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QVERIFY(form->core().port().Connected());
    const_cast<TComPort &>(form->core().port()).Close(); // as another hand would
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QVERIFY(form->core().port().Connected());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::openFailureAtStartIsRetriedWithoutABox() {
    auto form = makeForm(QStringLiteral("COM4"));
    QSignalSpy retries(&form->core(), &TMonitorCore::OnRetry);
    form->show();
    QTRY_VERIFY(form->core().retrying());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(form->Running());
    // Never opened since Run: waited for, not lost.
    QVERIFY2(form->core().quietStatus().startsWith(QStringLiteral("Waiting for COM4")) &&
                 form->core().quietStatus().endsWith(QStringLiteral(": No such file or directory")),
             qPrintable(form->core().quietStatus()));
    // Retried by itself, counted, and never a modal box.
    QTRY_VERIFY_WITH_TIMEOUT(retries.size() >= 3, 3000);
    QVERIFY(FErrors.isEmpty());
    QVERIFY(form->ComLedWatchdog->State());
    QCOMPARE(form->ComLedWatchdog->toolTip(),
             QStringLiteral("%1 retries\nLast: Port COM4 cannot be opened: No such file or directory")
                 .arg(form->RetryCount()));
    QVERIFY(form->isVisible());
}

void TestCardwynLink::runPressedByAPersonShowsTheSystemsReason() {
    auto form = makeForm(QStringLiteral("COM4"));
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QCOMPARE(FErrors, QStringList{QStringLiteral(
                          "COM Port Error: Unable to open com port on COM4. No such file or directory.")});
    // The person wants it running: it is retried, and the button stops that.
    QVERIFY(form->core().retrying());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QVERIFY(!form->core().retrying());
    QVERIFY(!form->Running());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Run"));
    QCOMPARE(FErrors.size(), 1);
}

void TestCardwynLink::missingRightsAreExplained() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // Open to its group, one the user is not in: joining the group is the remedy, and the
    // hint names it.
    QVERIFY(::chown(QFile::encodeName(pty.slavePath()).constData(), uid_t(-1), 65534) == 0 || geteuid() != 0);
    QVERIFY(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0660) == 0);
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(pty.slavePath()).constData(), &info) == 0);
    const struct group *owner = ::getgrgid(info.st_gid);
    QVERIFY(owner);
    const QString group = QString::fromLocal8Bit(owner->gr_name);
    auto form = makeForm(pty.slavePath());
    {
        TUnprivileged nobody;
        if (::faccessat(AT_FDCWD, QFile::encodeName(pty.slavePath()).constData(), R_OK | W_OK, AT_EACCESS) ==
            0)
            QSKIP("the device cannot be made inaccessible here");
        QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    }
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].startsWith(
                 QStringLiteral("COM Port Error: Unable to open com port on %1. Permission denied: ")
                     .arg(pty.slavePath())),
             qPrintable(FErrors[0]));
    const QString hint =
        QStringLiteral("%1 belongs to the group %2; join it with \"sudo usermod -aG %2 $USER\"")
            .arg(pty.slavePath(), group);
    QVERIFY2(FErrors[0].contains(hint), qPrintable(FErrors[0]));
    // The status line gives the same reason and hint, not the bare system words.
    QVERIFY2(form->LabelStatus->text().contains(hint), qPrintable(form->LabelStatus->text()));
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton); // Stop
}

void TestCardwynLink::aPortHeldByAnotherProgramIsInUseNotAMatterOfRights() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0666) == 0);
    if (geteuid() != 0)
        QSKIP("exclusive use binds only a user without CAP_SYS_ADMIN; this test makes one by leaving root");
    // Another program opens the device for exclusive use, as gpsd or another monitor does,
    // under this test's unprivileged user so that its open files can be seen.
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
        // The group stays the test's, as TUnprivileged keeps it: the system shows a process's
        // open files only to a process of the same user and group.
        if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        ::prctl(PR_SET_DUMPABLE, 1);
        ::prctl(PR_SET_NAME, "gpsd");
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    struct TEnd {
        pid_t pid;
        ~TEnd() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } end{holder};
    ::close(ready[1]);
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);

    auto form = makeForm(pty.slavePath());
    {
        TUnprivileged nobody;
        QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    }
    const QString reason = QStringLiteral("In use by another program, gpsd (process %1)").arg(holder);
    QCOMPARE(FErrors, QStringList{QStringLiteral("COM Port Error: Unable to open com port on %1. %2")
                                      .arg(pty.slavePath(), reason)});
    QVERIFY2(form->LabelStatus->text().endsWith(reason), qPrintable(form->LabelStatus->text()));
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton); // Stop
}

void TestCardwynLink::aPortTheSystemRefusesWhateverTheRightsIsSaidAsSuch() {
    // A service's device rules (a device control group) refuse the device with "Operation not
    // permitted", also while another program (here the far end) has it open: not "in use".
    TPtyPair pty;
    QVERIFY(pty.isValid());
    const QString hierarchy = QStringLiteral("/sys/fs/cgroup/devices");
    QString own;
    QFile cgroups(QStringLiteral("/proc/self/cgroup"));
    if (cgroups.open(QIODevice::ReadOnly))
        for (const QByteArray &line : cgroups.readAll().split('\n'))
            if (line.contains(":devices:"))
                own = QString::fromLatin1(line.mid(line.indexOf(":devices:") + 9));
    const QString rules = hierarchy + own + QStringLiteral("/velkor-refuses-%1").arg(::getpid());
    if (geteuid() != 0 || own.isEmpty() || !QDir().mkdir(rules))
        QSKIP("needs root and the devices control group of cgroup v1, to make device rules as a service has");
    struct stat device {};
    QVERIFY(::stat(QFile::encodeName(pty.slavePath()).constData(), &device) == 0);
    auto writeTo = [](const QString &path, const QByteArray &text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    const QByteArray pid = QByteArray::number(::getpid());
    struct TLeave {
        std::function<void()> leave;
        ~TLeave() { leave(); }
    } leave{[&] {
        writeTo(hierarchy + own + QStringLiteral("/cgroup.procs"), pid);
        QDir().rmdir(rules);
    }};
    QVERIFY(writeTo(
        rules + QStringLiteral("/devices.deny"),
        QStringLiteral("c %1:%2 rwm").arg(major(device.st_rdev)).arg(minor(device.st_rdev)).toLatin1()));
    QVERIFY(writeTo(rules + QStringLiteral("/cgroup.procs"), pid));

    auto form = makeForm(pty.slavePath());
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    const QString reason =
        QStringLiteral("Operation not permitted: the system refuses %1 to this program (a service's device "
                       "rules; one started before the device's driver was loaded needs a restart)")
            .arg(pty.slavePath());
    QCOMPARE(FErrors, QStringList{QStringLiteral("COM Port Error: Unable to open com port on %1. %2")
                                      .arg(pty.slavePath(), reason)});
    QVERIFY2(form->LabelStatus->text().endsWith(reason), qPrintable(form->LabelStatus->text()));
}

void TestCardwynLink::setupButtonRunsTheLinksSetupAndKeepsRunOrStop() {
    // The Setup sequence itself (4800 baud, stored also after Cancel, the run-only port kept
    // out) is the link session's; here: the button runs it with the dialog, on the run's port.
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = makeForm(pty.slavePath());
    form->show();
    QTRY_VERIFY_WITH_TIMEOUT(form->core().port().Connected(), 2000);
    bool openDuringDialog = true;
    FDialog = [&](TComPort &port) {
        openDuringDialog = port.Connected();
        port.setParity(TParity::Odd); // as OK applies it
        return true;
    };
    QSignalSpy opened(&form->core(), &TMonitorCore::OnPortOpened);
    QTest::mouseClick(form->ButtonSetup, Qt::LeftButton);
    QCOMPARE(FDialogs, 1);
    QVERIFY(!openDuringDialog);
    QCOMPARE(storedText("Parity"), QStringLiteral("Odd"));
    QCOMPARE(storedText("Port"), DesignedPort);
    QCOMPARE(opened.size(), 1);
    QVERIFY(form->core().port().Connected());
    QCOMPARE(form->core().port().Port(), pty.slavePath());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    // Still watched after Setup's reopen: a line shows and the watchdog is armed again.
    QVERIFY(pty.write("Position  : after setup\r\n"));
    QTRY_COMPARE(form->Label1->text(), QStringLiteral("Position  : after setup"));
    QVERIFY(form->core().watchdogTimer().enabled());

    // Setup while stopped leaves the port closed.
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QTest::mouseClick(form->ButtonSetup, Qt::LeftButton);
    QCOMPARE(FDialogs, 2);
    QVERIFY(!form->core().port().Connected());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Run"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::silentReceiverIsRestartedAtGrowingIntervals() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    QSignalSpy closed(&form->core().port(), &TComPort::OnAfterClose);
    QSignalSpy opened(&form->core().port(), &TComPort::OnAfterOpen);
    QSignalSpy retries(&form->core(), &TMonitorCore::OnRetry);
    QVERIFY(pty.write("UTC Time  : 12:00:31 07.03.16\r\n"));
    QTRY_COMPARE(form->Label0->text(), QStringLiteral("UTC Time  : 12:00:31 07.03.16"));
    QVERIFY(form->core().watchdogTimer().enabled());
    QCOMPARE(form->core().watchdogTimer().interval(), Timings.watchdog);

    // The watchdog's silence: the port is closed, then reopened after the pause, without
    // holding the event loop.
    QTRY_COMPARE(form->RetryCount(), 1);
    QCOMPARE(form->ComLedWatchdog->toolTip(),
             QStringLiteral("1 retries\nLast: Receiver silent since 12:00:30 UTC"));
    QVERIFY(form->ComLedWatchdog->State());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!form->core().port().Connected());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QTRY_COMPARE(opened.size(), 1);
    QVERIFY(form->core().port().Connected());
    QVERIFY(form->Running());

    // Still silent: restarted again, the silence allowed doubling up to its bound.
    QCOMPARE(form->core().watchdogTimer().interval(), 2 * Timings.watchdog);
    QTRY_COMPARE(form->RetryCount(), 2);
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(form->core().watchdogTimer().interval(), Timings.silentMax);
    QTRY_COMPARE_WITH_TIMEOUT(form->RetryCount(), 3, 3000);
    QTRY_COMPARE(opened.size(), 3);
    QCOMPARE(form->core().watchdogTimer().interval(), Timings.silentMax);
    QCOMPARE(retries.size(), 3);

    // The reopened port receives; the next line puts the LED out and the watchdog is back
    // to its own interval.
    QVERIFY(pty.write("Position  : back\r\n"));
    QTRY_COMPARE(form->Label1->text(), QStringLiteral("Position  : back"));
    QVERIFY(!form->ComLedWatchdog->State());
    QCOMPARE(form->ComLedWatchdog->toolTip(),
             QStringLiteral("3 retries\nLast: Receiver silent since 12:00:30 UTC"));
    QVERIFY(form->core().watchdogTimer().enabled());
    QCOMPARE(form->core().watchdogTimer().interval(), Timings.watchdog);
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::silenceShowsTheGreyIconAndStatusUntilALineComes() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    // The green icon lasts only one short watchdog interval: a loaded machine may poll
    // past it, so the icons shown are recorded rather than sampled.
    QSignalSpy icons(&form->core(), &TMonitorCore::OnIcon);
    const auto shownAfter = [&icons](const QString &name, qsizetype from) {
        for (qsizetype i = from; i < icons.size(); ++i)
            if (icons.at(i).first().toString() == name)
                return i;
        return qsizetype(-1);
    };
    // A line written while a restart has the port closed is lost, as on a real cable: the
    // receiver's next burst brings it again.
    for (int burst = 0; burst < 20; ++burst) {
        QVERIFY(pty.write("Fix, Mode : 3D , Fine\r\n"));
        if (QTest::qWaitFor([&] { return shownAfter(QStringLiteral("GREENLED"), 0) >= 0; }, 300))
            break;
    }
    QVERIFY(shownAfter(QStringLiteral("GREENLED"), 0) >= 0);
    const qsizetype green = shownAfter(QStringLiteral("GREENLED"), 0);
    QTRY_VERIFY(shownAfter(QStringLiteral("GREYLED"), green + 1) > green);
    QCOMPARE(form->shownIconName(), QStringLiteral("GREYLED"));
    QCOMPARE(form->windowIcon().cacheKey(), ledIcon(QStringLiteral("GREYLED")).cacheKey());
    QVERIFY(form->LabelStatus->isVisible());
    // The status counts the restarts; a loaded machine may already be past the first.
    const int retry = form->RetryCount();
    QVERIFY(retry >= 1);
    QCOMPARE(form->LabelStatus->text(),
             QStringLiteral("Silent for 0 s (since 12:00:30 UTC), retry %1").arg(retry));
    QTRY_VERIFY(form->RetryCount() > retry);
    QCOMPARE(form->LabelStatus->text(),
             QStringLiteral("Silent for 0 s (since 12:00:30 UTC), retry %1").arg(form->RetryCount()));
    QTRY_VERIFY(form->core().port().Connected());

    // The first line restores the normal display: the fix state's icon, no status.
    QVERIFY(pty.write("Position  : back\r\n"));
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("GREENLED"));
    QVERIFY(!form->LabelStatus->isVisible());
    QVERIFY(form->core().quietStatus().isEmpty());
}

void TestCardwynLink::steadyLinesHoldTheWatchdogOffForSeveralIntervals() {
    // The silence is counted from the last line, not the first: a receiver sending ten lines
    // per watchdog interval is never restarted, however long it goes on.
    TMonitorTimings timings = Timings;
    timings.watchdog = 500;
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = makeForm(pty.slavePath(), timings);
    form->show();
    QTRY_VERIFY(form->core().port().Connected());
    QSignalSpy closed(&form->core().port(), &TComPort::OnAfterClose);
    QElapsedTimer streaming;
    streaming.start();
    int sent = 0;
    while (streaming.elapsed() < 3 * timings.watchdog) {
        QVERIFY(pty.write(QStringLiteral("Position  : %1\r\n").arg(sent).toLatin1()));
        ++sent;
        // Each line is handled before the next pause, so no gap is longer than the pause.
        QVERIFY(QTest::qWaitFor([&] { return form->dayLog().lines().count() == sent; }));
        QVERIFY2(closed.isEmpty(), qPrintable(QStringLiteral("restarted after %1 lines").arg(sent)));
        QTest::qWait(timings.watchdog / 10);
    }
    QVERIFY(sent >= 8);
    QCOMPARE(form->RetryCount(), 0);
    QVERIFY(closed.isEmpty());
    QVERIFY(form->core().port().Connected());
    QVERIFY(form->core().watchdogTimer().enabled());
    QVERIFY(!form->ComLedWatchdog->State());
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::watchdogDueAfterThePortWasLostLeavesItToTheRetries() {
    // The device goes away just as the receiver's silence runs out: the watchdog has no
    // port to restart; the retries already look after it, and the status still says why.
    const QString link = FTemp.filePath(QStringLiteral("ttyGone"));
    QFile::remove(link);
    auto pty = std::make_unique<TPtyPair>();
    QVERIFY(pty->isValid());
    QVERIFY(QFile::link(pty->slavePath(), link));
    auto form = makeForm(link);
    form->show();
    QTRY_VERIFY(form->core().port().Connected());
    QVERIFY(pty->write("UTC Time  : 12:00:31 07.03.16\r\n"));
    QTRY_VERIFY(form->core().watchdogTimer().enabled());
    QVERIFY(QFile::remove(link));
    pty.reset();
    QTRY_VERIFY(!form->core().port().Connected());
    QVERIFY(form->core().retrying());
    const int count = form->RetryCount();
    const QString status = form->core().quietStatus();
    const QString lost = QStringLiteral("Port %1 lost for ").arg(link);
    QVERIFY2(status.startsWith(lost), qPrintable(status));
    const int wait = form->core().retryWaitMs();

    form->TimerWatchdogTimer(); // a tick that fell due as the port went
    QCOMPARE(form->RetryCount(), count);
    QVERIFY2(form->core().quietStatus().startsWith(lost), qPrintable(form->core().quietStatus()));
    QVERIFY(form->core().retrying());
    QCOMPARE(form->core().retryWaitMs(), wait);
    QVERIFY(!form->core().watchdogTimer().enabled());
    QVERIFY(!form->core().port().Connected());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::watchdogAfterStopDoesNothing() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    QVERIFY(pty.write("UTC Time  : 12:00:31 07.03.16\r\n"));
    QTRY_VERIFY(form->core().watchdogTimer().enabled());
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    form->TimerWatchdogTimer();
    QCOMPARE(form->RetryCount(), 0);
    QVERIFY(!form->ComLedWatchdog->State());
    QVERIFY(!form->core().port().Connected());
    QVERIFY(!form->core().retrying());
    QVERIFY(!form->core().watchdogTimer().enabled());
}

void TestCardwynLink::watchdogLeavesThePortAloneWhileSetupShows() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    QVERIFY(pty.write("UTC Time  : 12:00:31 07.03.16\r\n"));
    QTRY_VERIFY(form->core().watchdogTimer().enabled());
    // The dialog stays open for several watchdog intervals.
    bool openedDuringDialog = false;
    FDialog = [&](TComPort &port) {
        QTest::qWait(4 * Timings.watchdog);
        openedDuringDialog = port.Connected();
        return false;
    };
    QTest::mouseClick(form->ButtonSetup, Qt::LeftButton);
    QVERIFY(!openedDuringDialog);
    QCOMPARE(form->RetryCount(), 0);
    // Setup's own reopen: the link runs as before.
    QVERIFY(form->core().port().Connected());
    QVERIFY(form->Running());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::deviceBackUnderItsNameBeforeTheWatchdogFiresIsRunningAgain() {
    // The port is named by a link, as a USB adapter's by-id name is; the adapter drops out
    // and comes back under the same name while the receiver's last line is still recent.
    const QString link = FTemp.filePath(QStringLiteral("ttyReceiver"));
    QFile::remove(link);
    auto first = std::make_unique<TPtyPair>();
    QVERIFY(first->isValid());
    QVERIFY(QFile::link(first->slavePath(), link));
    auto form = makeForm(link);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->core().port().Connected());
    QVERIFY(first->write("UTC Time  : 12:00:31 07.03.16\r\n"));
    QTRY_VERIFY(form->core().watchdogTimer().enabled());

    first->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!form->core().port().Connected(), 3000);
    TPtyPair second;
    QVERIFY(second.isValid());
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(second.slavePath(), link));

    QTRY_VERIFY_WITH_TIMEOUT(form->core().port().Connected(), 4000);
    QVERIFY(form->RetryCount() >= 1);
    QVERIFY(FErrors.isEmpty());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(form->Running());
    QVERIFY(second.write("Position  : back\r\n"));
    QTRY_COMPARE(form->Label1->text(), QStringLiteral("Position  : back"));
}

void TestCardwynLink::cablePulledLongerThanTheWatchdogIsReopenedByItself() {
    const QString link = FTemp.filePath(QStringLiteral("ttyCable"));
    QFile::remove(link);
    auto first = std::make_unique<TPtyPair>();
    QVERIFY(first->isValid());
    QVERIFY(QFile::link(first->slavePath(), link));
    auto form = makeForm(link);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->core().port().Connected());
    QVERIFY(first->write("UTC Time  : 12:00:31 07.03.16\r\n"));
    QTRY_COMPARE(form->dayLog().lines().count(), 1);

    // Pulled: the device and its name are gone for several watchdog intervals.
    first.reset();
    QVERIFY(QFile::remove(link));
    QTRY_VERIFY(!form->core().port().Connected());
    QTRY_VERIFY(form->RetryCount() >= 3);
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("GREYLED"));
    QVERIFY(form->LabelStatus->isVisible());
    QVERIFY2(form->core().quietStatus().startsWith(QStringLiteral("Port %1 lost for ").arg(link)),
             qPrintable(form->core().quietStatus()));
    QVERIFY(form->ComLedWatchdog->State());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));

    // Plugged back: opened by itself; later lines are logged.
    TPtyPair second;
    QVERIFY(second.isValid());
    QVERIFY(QFile::link(second.slavePath(), link));
    QTRY_VERIFY_WITH_TIMEOUT(form->core().port().Connected(), 3000);
    QVERIFY(second.write("Position  : after\r\nUTC Time  : 12:01:00 07.03.16\r\n"));
    QTRY_COMPARE(form->dayLog().lines().count(), 3);
    QCOMPARE(fileBytes(todaysLog()),
             QByteArray(
                 "UTC Time  : 12:00:31 07.03.16\r\nPosition  : after\r\nUTC Time  : 12:01:00 07.03.16\r\n"));
    QVERIFY(!form->LabelStatus->isVisible());
    QVERIFY(!form->ComLedWatchdog->State());
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::portMissingAtStartIsOpenedWhenItAppears() {
    const QString link = FTemp.filePath(QStringLiteral("ttyLater"));
    QFile::remove(link);
    auto form = makeForm(link);
    form->show();
    QTRY_VERIFY(form->core().retrying());
    QTRY_VERIFY(form->RetryCount() >= 2);
    QVERIFY(!form->core().port().Connected());
    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(QFile::link(pty.slavePath(), link));
    QTRY_VERIFY_WITH_TIMEOUT(form->core().port().Connected(), 3000);
    QVERIFY(!form->core().retrying());
    QVERIFY(pty.write("Position  : first\r\n"));
    QTRY_COMPARE(form->Label1->text(), QStringLiteral("Position  : first"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::stopEndsTheRetries() {
    auto form = makeForm(FTemp.filePath(QStringLiteral("ttyNever")));
    form->show();
    QTRY_VERIFY(form->RetryCount() >= 1);
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QVERIFY(!form->core().retrying());
    const int count = form->RetryCount();
    QTest::qWait(3 * Timings.retryMax);
    QCOMPARE(form->RetryCount(), count);
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Run"));
    QVERIFY(FErrors.isEmpty());
}

void TestCardwynLink::bytesAtTheFarEndBecomeLines() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    QSignalSpy packets(&form->core().packets(), &TComDataPacket::OnPacket);
    // CR LF split across writes, an empty line, a lone CR and a lone LF inside lines.
    QVERIFY(pty.write("UTC Time  : 12:00:3"));
    QTest::qWait(30);
    QVERIFY(pty.write("2 07.03.16\r"));
    QTest::qWait(30);
    QVERIFY(pty.write("\nPosition  : a\r\n\r\nlone\rCR\r\nlone\nLF\r\nPDOP      :  3\r\n"));
    QTRY_COMPARE(packets.size(), 6);
    const QStringList expected{
        "UTC Time  : 12:00:32 07.03.16", "Position  : a", "", "lone\rCR", "lone\nLF", "PDOP      :  3"};
    QCOMPARE(form->dayLog().lines().toStringList(), expected);
    QCOMPARE(form->Label0->text(), expected[0]);
    QCOMPARE(form->Label1->text(), expected[1]);
    QCOMPARE(form->Label2->text(), expected[5]);

    // Text left unfinished at Stop is a line of its own, never joined to what comes after Run.
    QVERIFY(pty.write("Sat PRN   : 12,"));
    QTRY_COMPARE(form->core().packets().bufferedSize(), qsizetype(15));
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QCOMPARE(form->Label3->text(), QStringLiteral("Sat PRN   : 12,"));
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QVERIFY(form->core().port().Connected());
    QVERIFY(pty.write("05\r\n"));
    QTRY_COMPARE(form->dayLog().lines().count(), qsizetype(expected.size() + 2));
    QCOMPARE(form->dayLog().lines().toStringList().mid(expected.size()),
             (QStringList{"Sat PRN   : 12,", "05"}));
    QCOMPARE(form->Label3->text(), QStringLiteral("Sat PRN   : 12,"));
}

void TestCardwynLink::overlongStreamWithoutLineEndsIsBounded() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    QSignalSpy packets(&form->core().packets(), &TComDataPacket::OnPacket);
    const QByteArray garbage(1 << 20, 'x'); // a megabyte with no CR LF
    QVERIFY(pty.write(garbage, 20000));
    QVERIFY(pty.write("\r\nUTC Time  : 12:00:33 07.03.16\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(packets.size(), 2, 10000);
    const QString first = packets[0][0].toString();
    QVERIFY(!first.isEmpty());
    QVERIFY(first.size() <= TComDataPacket::DefaultMaxBufferSize);
    QCOMPARE(packets[1][0].toString(), QStringLiteral("UTC Time  : 12:00:33 07.03.16"));
    QCOMPARE(form->Label0->text(), QStringLiteral("UTC Time  : 12:00:33 07.03.16"));
    QCOMPARE(form->core().packets().bufferedSize(), qsizetype(0));
    // The window says so: the logging line counts the cut line, its tooltip says what it is.
    QVERIFY2(form->LabelLogging->text().endsWith(QLatin1String(", 1 line cut")),
             qPrintable(form->LabelLogging->text()));
    QVERIFY2(form->LabelLogging->toolTip().contains(QLatin1String("Lines cut: 1")),
             qPrintable(form->LabelLogging->toolTip()));
}

void TestCardwynLink::closeStopsThePortBeforeTheLastWrite() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    QVERIFY(pty.write("Position  : last\r\n"));
    QTRY_COMPARE(form->dayLog().lines().count(), 1);
    bool fileExistedAtPortClose = true;
    connect(&form->core().port(), &TComPort::OnAfterClose, this,
            [&] { fileExistedAtPortClose = QFile::exists(todaysLog()); });
    QTest::mouseClick(form->ButtonClose, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(!form->core().port().Connected());
    QVERIFY(!fileExistedAtPortClose);
    QCOMPARE(fileBytes(todaysLog()), QByteArray("Position  : last\r\n"));
    QVERIFY(form->Running()); // closing leaves FRunning as it was
}

void TestCardwynLink::aGeneratedHourReachesTheDayLogByteForByte() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    // One hour of bursts: time, position, PDOP, numbers, levels, fix, average position,
    // with bytes above 127 in the position text.
    QByteArray sent;
    for (int second = 0; second < 3600; ++second) {
        const QByteArray time = QStringLiteral("UTC Time  : 12:%1:%2 07.03.16")
                                    .arg(second / 60, 2, 10, QLatin1Char('0'))
                                    .arg(second % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        sent += time + "\r\n";
        sent += "Position  : 5130.1234N 00007.5678W 45m \xB0\xE9\r\n";
        sent += "PDOP      :  " + QByteArray::number(second % 9 + 1) + "\r\n";
        sent += "Sat PRN   : 12,05,00,17,00,22\r\n";
        sent += "Sat level : " + QByteArray::number(second % 13) + ",3,0,8,0,11\r\n";
        sent += "Fix, Mode : 3D , Fine\r\n";
        sent += "Avg. Posn.: 5130.1200N 00007.5600W 44m\r\n";
    }
    for (qsizetype at = 0; at < sent.size(); at += 64 * 1024)
        QVERIFY(pty.write(sent.mid(at, 64 * 1024), 20000));
    QTRY_COMPARE_WITH_TIMEOUT(form->dayLog().lines().count(), qsizetype(3600 * 7), 20000);
    // The minute marks have written as it went; the close writes the rest.
    QVERIFY(QFile::exists(todaysLog()));
    QVERIFY(form->close());
    QCOMPARE(fileBytes(todaysLog()), sent);
}

QTEST_MAIN(TestCardwynLink)
#include "tst_CardwynLink.moc"
