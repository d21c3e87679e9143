// What the window says about itself, through real pseudo-terminals and with the clock set
// by the test: silence and a lost port with their times, old data greyed, a port that never
// brings a line, Stop, the logging line and the icon when nothing is written, a day log moved
// aside, and a window made larger.
#include "CardwynForm.h"
#include "ComLed.h"
#include "ComPort.h"
#include "DayCount.h"
#include "ErrorBox.h"
#include "EventWatch.h"
#include "FixState.h"
#include "MonitorSettings.h"
#include "PtyPair.h"
#include "RunningForm.h"
#include "Shape.h"
#include "TestSupport.h"
#include "Timer.h"
#include "qvxCheckBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace Cardwyn;

namespace {
// Intervals in milliseconds, short enough that silence, restarts and retries happen within a test.
// They run in real time, whatever clock the test sets. The watchdog starts at 150 and is expected
// to stand at silentMax, 600, after three retries on a port that sends nothing.
const TMonitorTimings Timings = [] {
    TMonitorTimings t;
    t.watchdog = 150;
    t.restartPause = 50;
    t.retryFirst = 100;
    t.retryMax = 400;
    t.silentMax = 600;
    return t;
}();

// Fill of a level bar while its data is live. The silence test checks that no bar keeps it, and
// that bar 0 gets it back with the next line.
const QColor Maroon(0x80, 0x00, 0x00);

// Tells whether a widget's text is a mid grey: three equal channels strictly between 0x60 and
// 0xC0. So 0x80,0x80,0x80 passes, while black, white and the maroon 0x80,0x00,0x00 do not. The
// role must be the one the widget draws its text with.
bool greyed(QWidget *w, QPalette::ColorRole role = QPalette::WindowText) {
    const QColor c = w->palette().color(role);
    return c.red() == c.green() && c.green() == c.blue() && c.red() > 0x60 && c.red() < 0xC0;
}
} // namespace

// QTest runs initTestCase once, then init and cleanup around each test slot. Two kinds of time are
// at work: the forms' timers run in real time, while the times and spans in the texts follow FNow,
// which moves only when a test calls setNow. A test therefore waits for a timer's effect first and
// then moves the clock to get the span it wants.
class TestCardwynStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sevenMinutesOfSilenceAreShownGreyedWithTheirTime();
    void aPortThatOpensButNeverSendsIsRestartedAndSaysSo();
    void stopSaysStoppedAndTheLedsRest();
    void aPortMissingAtStartIsWaitedFor();
    void aLostPortSaysWhichAndForHowLong();
    void loggingOffAtStartIsShownLoudly();
    void failingWritesChangeTheIconAndTheLoggingLineUntilFixed();
    void aDayLogMovedAsideIsSaidInTheStatusAndTheLoggingLine();
    void theWindowGrowsWhileTheDesignedControlsKeepTheirPlaces();
    void aTroubleIsSaidWhileItLastsThenItsSpan();

private:
    std::unique_ptr<TFormMain> makeForm(const QString &port);
    std::unique_ptr<TFormMain> runningForm(TPtyPair &pty);
    // Writes the burst until its fix line is shown: a restart may have the port closed.
    bool sendUntilShown(TFormMain &form, TPtyPair &pty, const QByteArray &burst, const QString &fixLine);
    // The date is fixed to the 07.03.16 used in the test lines, so the day log keeps one name
    // however a test moves the time.
    void setNow(int h, int m, int s) { FNow = QDateTime(QDate(2016, 3, 7), QTime(h, m, s), Qt::UTC); }
    QString todaysLog() const { return FLogs + QLatin1Char('/') + DayCount::dayLogName(UtcNow()); }

    QTemporaryDir FTemp;
    // Log folder of the current test, set anew by init.
    QString FLogs;
    QDateTime FNow;
    // Texts passed to the error presenter since init. Tests that expect a fault to be told in the
    // window alone check that this stays empty.
    QStringList FErrors;
};

void TestCardwynStatus::initTestCase() {
    QVERIFY(FTemp.isValid());
    // QTemporaryDir creates its folder for the owner only. The failing-writes test handles a line
    // as another user when run by root, and that user must be able to get through this folder to
    // the logs.
    QVERIFY(::chmod(QFile::encodeName(FTemp.path()).constData(), 0777) == 0);
    keepMonitorSettingsIn(FTemp.filePath("settings"));
}

void TestCardwynStatus::init() {
    // One test stores LogToDisk as 0. Without this, the tests after it would start with logging
    // switched off.
    clearMonitorSettings();
    // Every test has the same day log name because the date is fixed, so a folder per test keeps
    // the line counts and file contents of one from reaching the next.
    FLogs = FTemp.filePath(QStringLiteral("logs-%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(FLogs));
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0777) == 0);
    FErrors.clear();
    // Collects error texts instead of presenting them. This function and the clock source below
    // both capture this object, so cleanup takes them away again.
    ErrorBox::setPresenter([this](const QString &, const QString &text) { FErrors << text; });
    setNow(12, 0, 30);
    Clock::setSource([this] { return FNow; });
}

// Runs after a failed test too. QVERIFY leaves a test at the failing line, so the folder may still
// be read-only here; its mode is put back so that its contents can be deleted. The forms are
// locals of the tests and are gone before the presenter and clock are reset.
void TestCardwynStatus::cleanup() {
    ::chmod(QFile::encodeName(FLogs).constData(), 0777);
    ErrorBox::setPresenter({});
    Clock::setSource({});
}

std::unique_ptr<TFormMain> TestCardwynStatus::makeForm(const QString &port) {
    TFormOptions options;
    options.logFolder = FLogs;
    options.port = port;
    options.timings = Timings;
    // Answers false at once in place of a dialog, so that no test waits for a user.
    options.setupDialog = [](TComPort &, QWidget *) { return false; };
    return std::make_unique<TFormMain>(options);
}

// Hands the form over to shownAndRunning and returns what that gives back. Callers check the
// pointer before use.
std::unique_ptr<TFormMain> TestCardwynStatus::runningForm(TPtyPair &pty) {
    return shownAndRunning(makeForm(pty.slavePath()));
}

// The burst may be written several times, so it must be harmless when repeated. Its fix line
// should come last, so that seeing it in Label5 means the lines before it were handled too.
// fixLine must differ from what Label5 already shows, or the wait ends at once without proof that
// anything arrived.
bool TestCardwynStatus::sendUntilShown(TFormMain &form, TPtyPair &pty, const QByteArray &burst,
                                       const QString &fixLine) {
    // 30 attempts of up to 300 ms each give about 9 seconds, enough to outlast several restarts
    // with the port closed.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (!pty.write(burst))
            return false;
        if (QTest::qWaitFor([&] { return form.Label5->text() == fixLine; }, 300))
            return true;
    }
    return false;
}

void TestCardwynStatus::sevenMinutesOfSilenceAreShownGreyedWithTheirTime() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    setNow(10, 23, 19);
    auto form = runningForm(pty);
    QVERIFY(form);
    // Two satellites, 12 and 05, both with a level, give the 2/2 = 100% expected in the summary.
    const QByteArray burst = "UTC Time  : 10:23:19 07.03.16\r\nSat PRN   : 12,05\r\nSat level : 7,9\r\n"
                             "Fix, Mode : 3D , Coarse\r\n";
    QVERIFY(sendUntilShown(*form, pty, burst, QStringLiteral("Fix, Mode : 3D , Coarse")));
    QVERIFY(form->LabelSummary->text().startsWith(QStringLiteral("RX/total: 2/2 = 100%")));

    // The receiver falls silent; seven minutes pass by the clock.
    QTRY_VERIFY(form->RetryCount() >= 1);
    // Moved only after a retry has happened, so the last line keeps its time of 10:23:19. From
    // there to 10:30:19 is 420 seconds, the 7 minutes in the text.
    setNow(10, 30, 19);
    // The retry number is left open because the restarts go on in real time while the test waits.
    const QRegularExpression silent(
        QStringLiteral("^Silent for 7 min \\(since 10:23:19 UTC\\), retry (\\d+)$"));
    QTRY_VERIFY2(silent.match(form->LabelStatus->text()).hasMatch(), qPrintable(form->LabelStatus->text()));
    // No events are handled between the match above and this line, so no restart can change the
    // count in between.
    QCOMPARE(silent.match(form->LabelStatus->text()).captured(1).toInt(), form->RetryCount());
    QVERIFY(form->LabelStatus->isVisible());
    // What is shown stays, but greyed: bars, fix text, summary, every line; the icon grey.
    QCOMPARE(form->Label5->text(), QStringLiteral("Fix, Mode : 3D , Coarse"));
    QVERIFY(form->LabelSummary->text().startsWith(QStringLiteral("RX/total: 2/2 = 100%")));
    for (QWidget *w :
         std::initializer_list<QWidget *>{form->Label0, form->Label5, form->LabelSummary, form->LabelSats[0]})
        QVERIFY2(greyed(w), qPrintable(w->objectName()));
    // A line edit draws its text with the Text role, not with the WindowText role of the labels.
    QVERIFY(greyed(form->Edit6, QPalette::Text));
    for (TShape *shape : form->Shapes)
        QVERIFY(shape->brushColour() != Maroon);
    QCOMPARE(form->shownIconName(), QStringLiteral("GREYLED"));
    QVERIFY(form->ComLedWatchdog->toolTip().contains(QStringLiteral("Receiver silent since 10:23:19 UTC")));

    // The next line brings the live display back.
    setNow(10, 30, 20);
    // Fine instead of Coarse, so that the wait can tell this line from the one still shown in
    // grey.
    QVERIFY(sendUntilShown(*form, pty, "Fix, Mode : 3D , Fine\r\n", QStringLiteral("Fix, Mode : 3D , Fine")));
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("GREENLED"));
    QVERIFY(!form->LabelStatus->isVisible());
    QVERIFY(!greyed(form->Label5));
    QCOMPARE(form->Shapes[0]->brushColour(), Maroon);
}

void TestCardwynStatus::aPortThatOpensButNeverSendsIsRestartedAndSaysSo() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    // Just opened: said, not yet a fault.
    QCOMPARE(form->LabelStatus->text(),
             QStringLiteral("Opened %1 at 12:00:30 UTC, waiting for the first line").arg(pty.slavePath()));
    // The clock is not moved in this test, so the time stays the 12:00:30 set by init.
    const QString nothing =
        QStringLiteral("Nothing received from %1 since 12:00:30: check the baud rate, cable and device")
            .arg(pty.slavePath());
    QTRY_COMPARE(form->LabelStatus->text(), nothing);
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("GREYLED"));
    QVERIFY(form->ComLedWatchdog->State());
    // Treated as silence: restarted at growing intervals, counted and explained.
    QTRY_VERIFY_WITH_TIMEOUT(form->RetryCount() >= 3, 5000);
    // A restart closes the port for a while; the interval is read once it is open again.
    QTRY_VERIFY(form->core().port().Connected());
    // With no line received, the watchdog's interval has grown from 150 to its limit of 600 ms.
    QCOMPARE(form->core().watchdogTimer().interval(), Timings.silentMax);
    QCOMPARE(form->ComLedWatchdog->toolTip(),
             QStringLiteral("%1 retries\nLast: %2").arg(form->RetryCount()).arg(nothing));
    QCOMPARE(form->LabelStatus->text(), nothing);
    QVERIFY(FErrors.isEmpty());

    // Lines at last: the status goes, the watchdog is back to its own interval.
    QVERIFY(sendUntilShown(*form, pty, "Fix, Mode : 2D , Fine\r\n", QStringLiteral("Fix, Mode : 2D , Fine")));
    QTRY_VERIFY(!form->LabelStatus->isVisible());
    // The first line brings the interval from 600 back to 150 ms, so a later silence is noticed as
    // quickly as at the start.
    QCOMPARE(form->core().watchdogTimer().interval(), Timings.watchdog);
}

void TestCardwynStatus::stopSaysStoppedAndTheLedsRest() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    auto form = runningForm(pty);
    QVERIFY(form);
    // Waits until the watchdog has struck and the port is open again, so that Stop is pressed with
    // a restart already behind it and there is a lit LED to put out.
    QTRY_VERIFY(form->ComLedWatchdog->State());
    QTRY_VERIFY(form->core().port().Connected());
    // One button does both: it reads Stop while running and Run once stopped.
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Run"));
    QCOMPARE(form->LabelStatus->text(), QStringLiteral("Stopped"));
    QVERIFY(!form->ComLedWatchdog->State());
    QVERIFY(!form->ComLedRX->State());
    QVERIFY(!greyed(form->LabelStatus)); // said plainly, not as a fault
    const int retries = form->RetryCount();
    // Four watchdog periods, 600 ms, give a timer left running the time to fire and raise the
    // retry count.
    QTest::qWait(4 * Timings.watchdog);
    QCOMPARE(form->RetryCount(), retries);
    QCOMPARE(form->LabelStatus->text(), QStringLiteral("Stopped"));
    QVERIFY(!form->ComLedWatchdog->State());
    QVERIFY(!form->core().port().Connected());
}

void TestCardwynStatus::aPortMissingAtStartIsWaitedFor() {
    // Nothing creates this name in the temporary folder, so opening it fails with "No such file or
    // directory".
    const QString missing = FTemp.filePath(QStringLiteral("ttyNotThere"));
    auto form = makeForm(missing);
    form->show();
    // The path is escaped because its characters go into a pattern. [1-9] at the front of the
    // number refuses "retry 0".
    const QRegularExpression waiting(
        QStringLiteral("^Waiting for %1 \\(retry [1-9]\\d*\\): No such file or directory$")
            .arg(QRegularExpression::escape(missing)));
    QTRY_VERIFY2(waiting.match(form->LabelStatus->text()).hasMatch(), qPrintable(form->LabelStatus->text()));
    // Waiting for a port counts as running, so the button offers Stop although the port was never
    // open.
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    QVERIFY(FErrors.isEmpty());
    // Stop ends the waiting.
    QTest::mouseClick(form->ButtonRun, Qt::LeftButton);
    QCOMPARE(form->LabelStatus->text(), QStringLiteral("Stopped"));
    QVERIFY(!form->core().retrying());
}

void TestCardwynStatus::aLostPortSaysWhichAndForHowLong() {
    // The port is opened through a symbolic link, so the test can make its path vanish as a pulled
    // adapter's would.
    const QString link = FTemp.filePath(QStringLiteral("ttyPulled"));
    // QFile::link does not replace an existing name, so a leftover link would make it fail.
    QFile::remove(link);
    auto pty = std::make_unique<TPtyPair>();
    QVERIFY(pty->isValid());
    QVERIFY(QFile::link(pty->slavePath(), link));
    auto form = makeForm(link);
    form->show();
    QTRY_VERIFY(form->core().port().Connected());
    QVERIFY(
        sendUntilShown(*form, *pty, "Fix, Mode : 3D , Fine\r\n", QStringLiteral("Fix, Mode : 3D , Fine")));
    // Closing the pseudo-terminal ends the open connection; removing the link then makes each new
    // attempt to open the path fail.
    pty.reset();
    QVERIFY(QFile::remove(link));
    QTRY_VERIFY(form->RetryCount() >= 2);
    // From 12:00:30 to 12:02:40 is 130 seconds, shown as 2 whole minutes.
    setNow(12, 2, 40);
    const QString lost = QStringLiteral("Port %1 lost for 2 min: No such file or directory").arg(link);
    QTRY_COMPARE(form->LabelStatus->text(), lost);
    QVERIFY(greyed(form->Label5));
    QCOMPARE(form->shownIconName(), QStringLiteral("GREYLED"));
}

void TestCardwynStatus::loggingOffAtStartIsShownLoudly() {
    {
        // The block lets go of the settings object, already synced, before the form is made,
        // because the form takes its tick from the stored value when it is constructed.
        auto settings = monitorSettings();
        settings->setValue(QStringLiteral("LogToDisk"), 0);
        settings->sync();
    }
    // The lines of this test are handed straight to the form, so no device of this name is needed.
    auto form = makeForm(QStringLiteral("COM18"));
    QVERIFY(!form->CheckBoxLogToDisk->isChecked());
    QVERIFY2(form->LabelLogging->text().startsWith(QStringLiteral("NOT LOGGING: \"Log to disk\" is off")),
             qPrintable(form->LabelLogging->text()));
    QVERIFY(form->LabelLogging->font().bold());
    QVERIFY(form->LabelLogging->palette().color(QPalette::Window) != form->palette().color(QPalette::Window));
    QVERIFY(form->LabelLogging->toolTip().contains(todaysLog()));

    // Receiving but not writing: the fix state's icon, crossed out.
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("REDLED"));
    // The fix state still decides the icon's base name, from REDLED to GREENLED. The suffix alone
    // says that nothing is written.
    form->ComDataPacketPacket(QStringLiteral("Fix, Mode : 3D , Fine"));
    const QString notWriting = QStringLiteral("GREENLED") + QLatin1String(NotWritingIconSuffix);
    QTRY_COMPARE(form->shownIconName(), notWriting);
    QVERIFY(form->LabelLogIcon->toolTip().contains(QStringLiteral("NOT being written")));

    // Ticked again: quiet and plain.
    form->CheckBoxLogToDisk->click();
    // Compared without waiting: the click itself must update the icon and the logging line before
    // it returns.
    QCOMPARE(form->shownIconName(), QStringLiteral("GREENLED"));
    // The fix line that came while logging was off is counted as today's 1 line, though there has
    // been no write yet.
    QCOMPARE(form->LabelLogging->text(), QStringLiteral("Logging COM18 to %1: no write yet, 1 line today")
                                             .arg(DayCount::dayLogName(UtcNow())));
    QVERIFY(!form->LabelLogging->font().bold());
}

void TestCardwynStatus::failingWritesChangeTheIconAndTheLoggingLineUntilFixed() {
    auto form = makeForm(QStringLiteral("COM19"));
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("REDLED"));
    form->ComDataPacketPacket(QStringLiteral("Fix, Mode : 3D , Fine"));
    QTRY_COMPARE(form->shownIconName(), QStringLiteral("GREENLED"));
    // The minute mark causes the write, taking the fix line with it: 2 lines. The time shown is
    // the clock's 12:00:30, not the 12:01:00 inside the line.
    form->ComDataPacketPacket(QStringLiteral("UTC Time  : 12:01:00 07.03.16"));
    QTRY_VERIFY(
        form->LabelLogging->text().contains(QStringLiteral("last write 12:00:30 UTC, 2 lines today")));

    // The folder refuses writes (as root: the line is handled as "nobody").
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0555) == 0);
    // The file needs its own read-only mode: a folder without write permission stops new files,
    // but not appending to one that exists.
    QVERIFY(::chmod(QFile::encodeName(todaysLog()).constData(), 0444) == 0);
    setNow(12, 2, 0);
    {
        // Lives only for this one line, so that the chmod calls further down run with the test's
        // own rights again.
        TUnprivileged nobody;
        form->ComDataPacketPacket(QStringLiteral("UTC Time  : 12:02:00 07.03.16"));
    }
    QVERIFY(form->dayLog().failing());
    QCOMPARE(form->shownIconName(), QStringLiteral("GREENLED") + QLatin1String(NotWritingIconSuffix));
    // Only the 12:02:00 line is kept waiting; the two before it are already on disk. The icon has
    // to change at once, while this text may follow a little later.
    QTRY_VERIFY2(
        form->LabelLogging->text().startsWith(QStringLiteral("NOT LOGGING: the write failed, 1 line kept")),
        qPrintable(form->LabelLogging->text()));
    QVERIFY(form->LabelLogging->toolTip().contains(form->dayLog().failure()));

    // Writable again: the next minute mark writes, and everything is plain again.
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(todaysLog()).constData(), 0644) == 0);
    setNow(12, 3, 0);
    form->ComDataPacketPacket(QStringLiteral("UTC Time  : 12:03:00 07.03.16"));
    QCOMPARE(form->shownIconName(), QStringLiteral("GREENLED"));
    QTRY_COMPARE(form->LabelLogging->text(),
                 QStringLiteral("Logging COM19 to %1: last write 12:03:00 UTC, 4 lines today")
                     .arg(DayCount::dayLogName(UtcNow())));
    // The kept line goes to disk ahead of the new one, so the file holds all 4 lines once each, in
    // the order received.
    QCOMPARE(fileBytes(todaysLog()),
             QByteArray("Fix, Mode : 3D , Fine\r\nUTC Time  : 12:01:00 07.03.16\r\n"
                        "UTC Time  : 12:02:00 07.03.16\r\nUTC Time  : 12:03:00 07.03.16\r\n"));
}

void TestCardwynStatus::aDayLogMovedAsideIsSaidInTheStatusAndTheLoggingLine() {
    // Today's log was saved by an editor as UTF-8 with a mark and a euro sign.
    const QByteArray earlier = "\xEF\xBB\xBFPosition  : 5 \xE2\x82\xAC\r\n";
    // Must be there before the form handles its first line, so that the form meets an existing
    // log.
    QVERIFY(writeFile(todaysLog(), earlier));
    auto form = makeForm(QStringLiteral("COM20"));
    form->ComDataPacketPacket(QStringLiteral("UTC Time  : 12:01:00 07.03.16"));
    const QString aside = todaysLog() + QStringLiteral(".unreadable-1");
    // The old file is kept byte for byte under the new name, and the day log starts afresh with
    // just the new line.
    QCOMPARE(fileBytes(aside), earlier);
    QCOMPARE(fileBytes(todaysLog()), QByteArray("UTC Time  : 12:01:00 07.03.16\r\n"));
    // The form is never shown here, so isVisible would be false for all its children. isHidden
    // looks at the label's own state.
    QVERIFY(!form->LabelStatus->isHidden());
    QVERIFY2(form->LabelStatus->text().contains(aside), qPrintable(form->LabelStatus->text()));
    QVERIFY(form->LabelStatus->text().contains(QStringLiteral("could not be continued")));
    // The tooltip names the moved file without its folder, while the status line gives the full
    // path.
    QVERIFY2(
        form->LabelLogging->toolTip().contains(
            QStringLiteral("earlier file moved to %1").arg(DayCount::dayLogName(UtcNow()) + ".unreadable-1")),
        qPrintable(form->LabelLogging->toolTip()));
}

void TestCardwynStatus::theWindowGrowsWhileTheDesignedControlsKeepTheirPlaces() {
    auto form = makeForm(QStringLiteral("COM21"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The window opens at its smallest size, so it can grow but not shrink below the design.
    QCOMPARE(form->size(), form->minimumSize());
    // Taken before the resize as the reference: an LED, a button and a bar that must not move or
    // stretch.
    const QRect led = form->ComLedRX->geometry(), button = form->ButtonRun->geometry(),
                bar = form->Shapes[7]->geometry();
    const int editWidth = form->Edit6->width(), loggingWidth = form->LabelLogging->width();
    // The logging line lies below the designed client area.
    QVERIFY(form->LabelLogging->y() >= 236);
    QVERIFY(form->LabelStatus->y() >= 236);

    form->resize(760, form->height() + 40);
    QTRY_COMPARE(form->width(), 760);
    QCOMPARE(form->ComLedRX->geometry(), led);
    QCOMPARE(form->ButtonRun->geometry(), button);
    QCOMPARE(form->Shapes[7]->geometry(), bar);
    // The window grows from 411 to 760, by 349 pixels, and the edit and the logging line must each
    // take up all of it.
    QCOMPARE(form->Edit6->width(), editWidth + 760 - 411);
    QCOMPARE(form->LabelLogging->width(), loggingWidth + 760 - 411);
    // A long position line is read whole.
    const QString position = QStringLiteral("Position  : 52 30.1234567 N 013 22.7654321 E 00034.56 m, "
                                            "ellipsoid WGS84, geoid height 00044.12 m");
    form->ComDataPacketPacket(position);
    QCOMPARE(form->Label1->text(), position);
    // Checks the label's extent as well as its text, so that the line does not run out past the
    // window's right edge.
    QVERIFY(form->Label1->geometry().right() < form->width());
    // The pictures explain themselves.
    QVERIFY(form->Shapes[0]->toolTip().contains(QStringLiteral("3 pixels per level")));
    QTRY_VERIFY(form->LabelLogIcon->toolTip().contains(QStringLiteral("pale green: coarse lock")));
}

void TestCardwynStatus::aTroubleIsSaidWhileItLastsThenItsSpan() {
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // Set before the form runs, so that the trouble is dated 10:23:19.
    setNow(10, 23, 19);
    auto form = runningForm(pty);
    QVERIFY(form);
    // Bound as the program binds it, with a short fix time.
    TEventTimings timings;
    // Without a 3D fix for 200 ms, the watch reports the no-3d trouble.
    timings.fixMs = 200;
    // Declared after the form, and so destroyed before it: the watch is built on the form's core
    // and must not outlive it.
    TEventWatch watch(form->core(), timings);
    connect(&watch, &TEventWatch::OnEvent, form.get(),
            [&form](const TStatusEvent &event) { form->noteEvent(event); });
    // Lines keep coming, faster than the watchdog's time: without 3D, then with it.
    QByteArray line = "Fix, Mode : 2D , Fine\r\n";
    QTimer beat;
    // Well below the 150 ms watchdog, so that silence does not set in and take over the status.
    beat.setInterval(40);
    connect(&beat, &QTimer::timeout, this, [&] { pty.write(line); });
    beat.start();
    // While it lasts: the trouble and for how long, in the warning colour.
    QTRY_COMPARE(form->LabelStatus->text(),
                 QStringLiteral("no-3d since 10:23:19 UTC (0 s): Fix, Mode : 2D , Fine"));
    QVERIFY(form->LabelStatus->isVisible());
    QCOMPARE(form->LabelStatus->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x00));
    // 150 seconds after the start, shown as 2 whole minutes. Below a minute the span is given in
    // seconds, as in the "0 s" above.
    setNow(10, 25, 49);
    QTRY_COMPARE(form->LabelStatus->text(),
                 QStringLiteral("no-3d since 10:23:19 UTC (2 min): Fix, Mode : 2D , Fine"));
    // Its end: the span of the trouble, not the end's own event, and no warning colour.
    line = "Fix, Mode : 3D , Fine\r\n";
    // The quoted line is the 2D one that belongs to the trouble, although a 3D line ended it.
    const QString span =
        QStringLiteral("Last trouble: no-3d from 10:23:19 to 10:25:49 UTC (2 min): Fix, Mode : 2D , Fine");
    QTRY_COMPARE(form->LabelStatus->text(), span);
    QVERIFY(form->LabelStatus->palette().color(QPalette::WindowText) != QColor(0x80, 0x00, 0x00));
    // Half an hour on, it still says what the last trouble was and when, no more.
    setNow(10, 55, 0);
    QTRY_COMPARE(form->LabelStatus->text(), span);
    // With the lines stopped, the watchdog strikes and the silence text must replace the span of
    // the last trouble.
    beat.stop();
    // Silence says more than the last event.
    QTRY_VERIFY2(form->LabelStatus->text().startsWith(QStringLiteral("Silent for ")),
                 qPrintable(form->LabelStatus->text()));
}

// Supplies main with an application object, which widgets need. The moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCardwynStatus)
#include "tst_CardwynStatus.moc"
