// The analysis window's control strip: start-up folder, day buttons and keys, auto refresh,
// dropped files, Copy and Close.
#include "Charts.h"
#include "DataFolder.h"
#include "DayCount.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "Timer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Tessmoor;
using TestLogs::TLogShape;

namespace {
// Records that a key press reached a control.
class TKeySpy : public QObject {
public:
    // Counts every press the watched control receives, auto-repeats included; releases are not
    // counted. A test expects exactly 1 for one typed key.
    int presses = 0;
    // Sees an event before the watched object handles it, so the count tells whether the press got
    // as far as that control.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        // Returning false lets the event go on to the control. With true the spy would swallow the
        // key, and the control would never see what the test typed.
        return false;
    }
};

// QTemporaryDir::path() has no delimiter at its end, while the data folder under test carries one.
// Expected folders are built here so that both sides of a comparison have the same form.
QString folderOf(const QTemporaryDir &dir) {
    return dir.path() + QLatin1Char('/');
}
} // namespace

// Drives the real window through its public controls and timer handlers, against logs written into
// a temporary folder and a clock that stands still at FNow. A test sets the scene by writing logs
// and moving FNow, creates a TFormMain on the folder, usually calls start(), and then checks the
// picker, file list, captions and series. Timer handlers are mostly called directly, so few checks
// depend on real waiting. FNow and FDir are shared by all tests, and init() resets them before
// each data row.
class TestTessmoorStrip : public QObject {
    Q_OBJECT
    QDateTime FNow;
    // One folder for the whole run. init() removes its files but not its subfolders, so a day has
    // a log only if the current test wrote it.
    QTemporaryDir FDir;
    // Fixed, so that tests can spell out names and captions: yesterday's log is
    // 2024-03-09_rx_data.txt and its notes start with 2024-Mar-09.
    const QDate FToday{2024, 3, 10};

    // Writes one day's log into FDir and returns its path. The default shape covers 5 minutes from
    // 10:00 with 5 lines a second, so 5 * 60 * 5 = 1500 lines. Writing the same day again replaces
    // the log, which is how the re-read tests make a fresh read visible.
    QString log(const QDate &date, const TLogShape &shape = {}) {
        return TestLogs::writeDayLog(FDir.path(), date, shape);
    }
    // A window reading from FDir, started as at its first tick (it shows yesterday).
    void start(TFormMain &form) {
        // The handler is called directly, so the window need not be shown and no timer has to run
        // out. Tests that do show the window switch TimerRun off first, or the start-up step could
        // come a second time.
        form.TimerRunTimer();
        QCOMPARE(form.dataFolder(), folderOf(FDir));
    }
    // Drags the files onto the window and drops them; whether both were accepted.
    static bool dropFiles(TFormMain &form, const QStringList &paths) {
        // The events only point at this data, so it has to outlive both sendEvent calls; those
        // return after the window has handled the event.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // The enter event goes first because Qt hands a drop to the widget that accepted the drag
        // before it. Without it the drop would not reach the window.
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }
    // The lines of the shown period, from the notes. A load that takes longer than a moment (on
    // a busy machine, any) is shown later: the checks wait for it.
    static int linesIn(const TFormMain &form) {
        // Gives -1 when the caption names no line count, as with the plain "Notes" of an empty
        // view. That differs from every real count, so a QTRY_COMPARE goes on waiting instead of
        // taking a missing load for an empty one.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(\\d+) lines")).match(form.notesCaption());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        // The lambda reads FNow at each call, so assigning FNow is enough to move the window's
        // time; the source is set once for the whole run.
        Clock::setSource([this] { return FNow; });
    }
    void init() {
        // At 10:00 UTC the current UTC day is the 10th and yesterday the 9th. Tests that move the
        // clock rely on this reset for the next row.
        FNow = QDateTime(FToday, QTime(10, 0), Qt::UTC);
        // A log left by an earlier test would turn a day meant to have no log into one that loads.
        for (const QString &name : QDir(FDir.path()).entryList(QDir::Files))
            QFile::remove(FDir.filePath(name));
    }
    // The source captures this object, so it is taken out before the object goes.
    void cleanupTestCase() { Clock::setSource({}); }

    // Each row tells whether the folder comes from the arguments or falls back to the
    // executable's. FDir exists by now, because initTestCase() and the member's construction come
    // before any data function.
    void dataFolder_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fromArgument");
        QTest::newRow("no argument") << QStringList{} << false;
        QTest::newRow("folder with trailing delimiter") << QStringList{folderOf(FDir)} << true;
        // The delimiter has to be added, as the expected folder ends with one in every row. The
        // second argument changes nothing once the first names a folder.
        QTest::newRow("folder without trailing delimiter") << QStringList{FDir.path(), "ignored"} << true;
#ifdef Q_OS_WIN
        // As a Windows command line or Explorer gives it: backslashes, with or without the last.
        QTest::newRow("native folder with trailing delimiter")
            << QStringList{QDir::toNativeSeparators(folderOf(FDir))} << true;
        QTest::newRow("native folder without trailing delimiter")
            << QStringList{QDir::toNativeSeparators(FDir.path())} << true;
#endif
        // A path that does not exist falls back to the executable's folder; the error that goes
        // with it is checked in startChoice().
        QTest::newRow("names no folder") << QStringList{FDir.filePath("nowhere")} << false;
        QTest::newRow("empty argument") << QStringList{QString()} << false;
    }

    void dataFolder() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fromArgument);
        const QString exe = QCoreApplication::applicationDirPath();
        QCOMPARE(Tessmoor::startChoice(arguments, exe).dataFolder,
                 fromArgument ? folderOf(FDir) : exe + QLatin1Char('/'));
    }

    void startChoice_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder"); // "" for the executable's
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error"); // what the error names; "" for none
        // These are only names here. Files written at this point would be gone before the first
        // row, since init() runs after the data function; startChoice() therefore writes the two
        // logs itself.
        const QString a = FDir.filePath("2024-03-08_rx_data.txt");
        const QString b = FDir.filePath("2024-03-09_rx_data.txt");
        const QString nowhere = FDir.filePath("nowhere");
        QTest::newRow("nothing") << QStringList{} << QString() << QStringList{} << QString();
        QTest::newRow("a folder") << QStringList{FDir.path()} << folderOf(FDir) << QStringList{} << QString();
        // The later day comes first on purpose: the files keep the order of the arguments and are
        // not sorted by date. The data folder becomes the one they lie in.
        QTest::newRow("day-log files")
            << QStringList{b, a} << folderOf(FDir) << QStringList{b, a} << QString();
        QTest::newRow("a folder that does not exist")
            << QStringList{nowhere} << QString() << QStringList{} << nowhere;
        // One bad path rejects the whole list: no files, the executable's folder, and an error
        // that names the bad path, not the good one before it.
        QTest::newRow("a file that does not exist among files")
            << QStringList{a, nowhere} << QString() << QStringList{} << nowhere;
        // A folder is taken only as the first argument. After a file it is an error, although it
        // exists.
        QTest::newRow("a folder among files")
            << QStringList{a, FDir.path()} << QString() << QStringList{} << FDir.path();
        // There is no path to name, so the message has to contain the word itself.
        QTest::newRow("an empty argument") << QStringList{QString()} << QString() << QStringList{} << "empty";
    }
    void startChoice() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        // Both days are written for every row, so that an error comes from the argument under test
        // and not from a missing log.
        log(QDate(2024, 3, 8));
        log(QDate(2024, 3, 9));
        const QString exe = QCoreApplication::applicationDirPath();
        const TStartChoice choice = Tessmoor::startChoice(arguments, exe);
        // The empty string in the table stands for the executable's folder, whose path is known
        // only at run time.
        QCOMPARE(choice.dataFolder, folder.isEmpty() ? exe + QLatin1Char('/') : folder);
        QCOMPARE(choice.files, files);
        // Compared on its own because every string contains the empty one: in the rows without an
        // error, the check below would pass with any message.
        QCOMPARE(choice.error.isEmpty(), error.isEmpty());
        QVERIFY2(choice.error.contains(QDir::toNativeSeparators(error)), qPrintable(choice.error));
    }

    void aFolderThatDoesNotExistIsSaidInsteadOfOpeningTheProgramsFolder() {
        const QString nowhere = FDir.filePath("nowhere");
        TFormMain form({nowhere});
        // start() would not do here, as it expects the data folder to be FDir.
        form.TimerRunTimer();
        // The window is never shown, so isVisible() would be false in any case. isVisibleTo() asks
        // whether the label would appear if the window did.
        QVERIFY(form.LabelNoLog->isVisibleTo(&form));
        QVERIFY2(form.LabelNoLog->text().contains(
                     QStringLiteral("\"%1\" does not exist").arg(QDir::toNativeSeparators(nowhere))),
                 qPrintable(form.LabelNoLog->text()));
        QVERIFY(form.fileList().isEmpty()); // nothing was loaded
        QCOMPARE(form.notesCaption(), QStringLiteral("Notes"));
    }

    void dayLogFilesOnTheCommandLineAreShownAsOnePeriod() {
        const QString a = log(QDate(2024, 3, 8));
        const QString b = log(QDate(2024, 3, 9));
        TFormMain form({b, a});
        form.TimerRunTimer();
        // The period starts with the earlier day although its file was given second. Only the
        // shown period is ordered by date; the file list keeps the given order.
        QTRY_VERIFY_WITH_TIMEOUT(form.notesCaption().startsWith(QStringLiteral("2024-Mar-08")), 5000);
        QCOMPARE(form.fileList(), (QStringList{b, a}));
        QCOMPARE(form.dataFolder(), folderOf(FDir));
        QVERIFY(!form.LabelNoLog->isVisibleTo(&form));
        // Two logs of 1500 lines each, 3000 in all, so both files were read.
        QTRY_COMPARE(linesIn(form), 2 * 5 * 60 * 5);
    }

    void aRelativeArgumentStaysRelativeToTheWorkingFolder() {
        // The folder has to exist, or the argument would be refused and the executable's folder
        // returned.
        QVERIFY(QDir(FDir.path()).mkpath("logs"));
        // The working folder belongs to the whole process, so it is put back for the tests that
        // follow.
        const QString before = QDir::currentPath();
        QDir::setCurrent(FDir.path());
        // The result is neither made absolute nor joined to the executable's folder; it only gains
        // its delimiter.
        QCOMPARE(Tessmoor::startChoice({"logs"}, "/opt/tessmoor").dataFolder, QStringLiteral("logs/"));
        QDir::setCurrent(before);
    }

    void startUpShowsYesterdayFromTheFirstArgumentShortlyAfterTheFirstShow_data() {
        QTest::addColumn<QString>("argument");
        QTest::newRow("with trailing delimiter") << folderOf(FDir);
        QTest::newRow("without trailing delimiter") << FDir.path();
    }

    void startUpShowsYesterdayFromTheFirstArgumentShortlyAfterTheFirstShow() {
        QFETCH(QString, argument);
        log(FToday.addDays(-1));
        TFormMain form({argument});
        // The constructor reads nothing: the plain caption stands until the start-up timer has
        // fired.
        QCOMPARE(form.notesCaption(), QStringLiteral("Notes"));
        form.show();
        // Here the real timer does the work, unlike in start(), so the test covers that showing
        // the window sets it going.
        QTRY_VERIFY_WITH_TIMEOUT(form.notesCaption() != QLatin1String("Notes"), 2000);
        QCOMPARE(form.dataFolder(), folderOf(FDir));
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1));
        // A log found through the data folder is listed by its bare name; opened or dropped files
        // are listed by full path.
        QCOMPARE(form.fileList(), QStringList{"2024-03-09_rx_data.txt"});
        // The start-up step happens once. A timer left running would throw the user back to
        // yesterday.
        QVERIFY(!form.TimerRun->enabled());
    }

    void todayAndYesterdayFollowTheUtcDate() {
        // 01:30 on the 11th two hours ahead of UTC is still the 10th in UTC.
        FNow = QDateTime(FToday.addDays(1), QTime(1, 30), Qt::OffsetFromUTC, 7200);
        // Only the 10th has a log. The 9th has none, yet both start-up and the Yesterday button
        // move the picker there.
        log(FToday);
        TFormMain form({FDir.path()});
        start(form);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1));
        QTest::mouseClick(form.ButtonToday, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday);
        QVERIFY(form.notesCaption().startsWith(QStringLiteral("2024-Mar-10")));
        QTest::mouseClick(form.ButtonYesterday, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1));
    }

    // Logs exist for the 8th and 9th only, so the walk meets a missing day at either end: the
    // 10th, which Next does step onto, and the 7th, which Prev does not.
    void dayStepping() {
        log(FToday.addDays(-2));
        log(FToday.addDays(-1));
        TFormMain form({FDir.path()});
        start(form);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1));
        const QString yesterdayNotes = form.notesCaption();
        QVERIFY(yesterdayNotes.startsWith(QStringLiteral("2024-Mar-09")));

        // Onto today, whose log is missing: the picker moves, and the view says so instead
        // of showing yesterday's charts under today's date.
        QTest::mouseClick(form.BitBtnNext, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday);
        QCOMPARE(form.fileList(), QStringList{"2024-03-10_rx_data.txt"});
        QCOMPARE(form.notesCaption(), QStringLiteral("Notes"));
        QCOMPARE(form.Series3->dataCount(), 0);
        // isHidden() reads the label's own flag, which holds even though the window is never
        // shown.
        QVERIFY(!form.LabelNoLog->isHidden());
        QVERIFY2(form.LabelNoLog->text().contains(QStringLiteral("2024-03-10_rx_data.txt")),
                 qPrintable(form.LabelNoLog->text()));
        // Next stops at the current UTC day.
        QTest::mouseClick(form.BitBtnNext, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday);

        QTest::mouseClick(form.BitBtnPrev, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1));
        QTest::mouseClick(form.BitBtnPrev, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-2));
        QVERIFY(form.notesCaption().startsWith(QStringLiteral("2024-Mar-08")));
        QVERIFY(form.LabelNoLog->isHidden());

        // No log for the day before: the date stays, and the day is read again.
        TLogShape longer;
        // Seven minutes give 2100 lines instead of 1500. The date does not change on the next
        // click, so the count is the only sign that the day was read again.
        longer.minutes = 7;
        log(FToday.addDays(-2), longer);
        QTest::mouseClick(form.BitBtnPrev, Qt::LeftButton);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-2));
        QTRY_COMPARE(linesIn(form), 7 * 60 * 5);
    }

    void aDateChosenInThePickerIsLoaded() {
        log(FToday.addDays(-5));
        TFormMain form({FDir.path()});
        start(form);
        // setDate() emits the same change signal as an edit by hand, so no mouse or key events are
        // needed.
        form.DateTimePicker->setDate(FToday.addDays(-5)); // as the user's change arrives
        QCOMPARE(form.fileList(), QStringList{"2024-03-05_rx_data.txt"});
        QVERIFY(form.notesCaption().startsWith(QStringLiteral("2024-Mar-05")));
    }

    // The picker and a plain button are both tried, because a date edit handles typed keys itself
    // and the step has to work in spite of that.
    void keys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pickerFocused");
        QTest::addColumn<int>("step");
        QTest::newRow("comma while the picker has the focus") << "," << true << -1;
        QTest::newRow("comma") << "," << false << -1;
        QTest::newRow("less-than") << "<" << false << -1;
        QTest::newRow("full stop") << "." << false << 1;
        QTest::newRow("greater-than while the picker has the focus") << ">" << true << 1;
    }

    void keys() {
        QFETCH(QString, typed);
        QFETCH(bool, pickerFocused);
        QFETCH(int, step);
        // The 7th, 8th and 9th get logs, as a step back needs a log to land on. A comma handled
        // twice would then end on the 7th instead of the 8th.
        for (int day = -3; day <= -1; ++day)
            log(FToday.addDays(day));
        TFormMain form({FDir.path()});
        form.show();
        // Keyboard focus is given only in the active window, so the test waits for activation
        // before it calls setFocus().
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The window is shown, so its own start-up timer is running. If it fired after the key, it
        // would put the picker back on yesterday and hide the step.
        form.TimerRun->setEnabled(false);
        start(form);
        // Room for two steps either way, so a key handled twice would show.
        FNow = FNow.addDays(2);
        // The cast gives both branches of the conditional one type; the two controls share only
        // base classes.
        QWidget *target = pickerFocused ? static_cast<QWidget *>(form.DateTimePicker) : form.ButtonToday;
        target->setFocus();
        TKeySpy spy;
        // Installed on the target itself, so a press taken away before it got there would leave
        // the count at 0.
        target->installEventFilter(&spy);
        QTest::keyClick(target, typed.at(0).toLatin1());
        // The start is the 9th: a step of -1 gives the 8th and +1 the 10th.
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1 + step));
        QCOMPARE(spy.presses, 1); // the key went on to the control
    }

    void f5ReadsTheShownDayAgain() {
        log(FToday.addDays(-1));
        TFormMain form({FDir.path()});
        start(form);
        // The first read has to be complete before the log is replaced, or it could already pick
        // up the longer one and prove nothing about F5.
        QTRY_COMPARE(linesIn(form), 5 * 60 * 5);
        TLogShape longer;
        longer.minutes = 6;
        log(FToday.addDays(-1), longer);
        // Sent to a button and not to the window, so the key has to work wherever the focus is.
        QTest::keyClick(form.BitBtnPrev, Qt::Key_F5);
        QTRY_COMPARE(linesIn(form), 6 * 60 * 5);
        QCOMPARE(form.DateTimePicker->date(), FToday.addDays(-1));
    }

    // Reading the picker's day again where it stands, when that day has no log, leaves an
    // opened or dropped period as it is; a step onto another day without a log says so.
    void aRereadOfADayWithoutALogKeepsTheOpenedPeriod_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dropped"); // dropped on the window, else opened
        QTest::addColumn<bool>("onToday"); // the picker on today's day, else on yesterday's
        QTest::addColumn<bool>("kept");
        QTest::newRow("F5 after a drop") << "F5" << true << false << true;
        QTest::newRow("F5 after files were opened") << "F5" << false << false << true;
        QTest::newRow("auto refresh after a drop") << "refresh" << true << false << true;
        // The picker stands on the 9th and the 8th has no log, so Prev stays and only reads the
        // 9th again.
        QTest::newRow("back onto no log, not moving") << "prev" << false << false << true;
        // The picker is already on the 10th, the last day Next may reach, so this too is a re-read
        // in place.
        QTest::newRow("next at the current UTC day") << "next" << true << true << true;
        // From the 9th, Next does move to the 10th. The picker now names another day, so the
        // opened period has to give way to the message.
        QTest::newRow("next onto today, which has no log") << "next" << true << false << false;
    }
    void aRereadOfADayWithoutALogKeepsTheOpenedPeriod() {
        QFETCH(QString, action);
        QFETCH(bool, dropped);
        QFETCH(bool, onToday);
        QFETCH(bool, kept);
        QTemporaryDir elsewhere;
        // The period comes from another folder and another day, the 6th, so it cannot be mistaken
        // for anything read from FDir.
        const QString other = TestLogs::writeDayLog(elsewhere.path(), FToday.addDays(-4));
        TFormMain form({FDir.path()}); // no log of its own
        start(form);
        if (onToday)
            form.ButtonToday->click();
        // The message has to be up before the files are opened; otherwise its absence later would
        // not show that opening them took it down.
        QVERIFY(!form.LabelNoLog->isHidden());
        const QDate picked = form.DateTimePicker->date();
        if (dropped) {
            QVERIFY(dropFiles(form, {other}));
        } else {
            form.openFiles({other});
        }
        QCOMPARE(form.fileList(), QStringList{other});
        const QString notes = form.notesCaption();
        QVERIFY(notes.startsWith(QStringLiteral("2024-Mar-06")));
        QVERIFY(form.LabelNoLog->isHidden());
        const int points = form.Series3->dataCount();
        // With no points at the start, the later comparison of counts would hold even for a
        // cleared chart.
        QVERIFY(points > 0);

        if (action == u"F5") {
            QTest::keyClick(form.BitBtnPrev, Qt::Key_F5);
        } else if (action == u"refresh") {
            form.CheckBoxAutoRefresh->click();
            // From 10:00:00 to 10:01:00, as a tick asks for a re-read only in a new minute.
            FNow = FNow.addSecs(60);
            form.TimerAutoRefreshTimer();
            // Called by hand in place of the 1.5 s wait that the tick has just started.
            form.TimerRefreshDelayTimer();
        } else {
            QTest::mouseClick(action == u"next" ? form.BitBtnNext : form.BitBtnPrev, Qt::LeftButton);
        }
        if (kept) {
            QCOMPARE(form.DateTimePicker->date(), picked);
            QCOMPARE(form.fileList(), QStringList{other});
            QCOMPARE(form.notesCaption(), notes);
            QCOMPARE(form.Series3->dataCount(), points);
            QVERIFY(form.LabelNoLog->isHidden());
        } else {
            QCOMPARE(form.DateTimePicker->date(), FToday);
            QCOMPARE(form.fileList(), QStringList{"2024-03-10_rx_data.txt"});
            QCOMPARE(form.notesCaption(), QStringLiteral("Notes"));
            QCOMPARE(form.Series3->dataCount(), 0);
            QVERIFY(!form.LabelNoLog->isHidden());
        }
    }

    // The two rows sit at either end of a minute, to show that the reload follows the clock's
    // minute and not the time since the box was checked.
    void autoRefresh_data() {
        QTest::addColumn<QTime>("checkedAt");
        QTest::addColumn<int>("quietTicks");
        // Ticks come every 2 s after the box is checked; the first after 12:01:00 reloads.
        QTest::newRow("checked at 12:00:59") << QTime(12, 0, 59) << 0;
        // 29 ticks of 2 s lead from 12:00:01 to 12:00:59, still in the same minute; the next one
        // falls at 12:01:01.
        QTest::newRow("checked at 12:00:01") << QTime(12, 0, 1) << 29;
    }

    void autoRefresh() {
        QFETCH(QTime, checkedAt);
        QFETCH(int, quietTicks);
        const QDate localDay = FToday;
        FNow = QDateTime(localDay, checkedAt, Qt::LocalTime);
        // The clock is set in local time but the shown day goes by UTC. Thirteen hours ahead of
        // UTC, noon on the 10th is 23:00 on the 9th, so yesterday is the 8th and not the 9th.
        const QDate shown = FNow.toUTC().date().addDays(-1);
        log(shown);
        TFormMain form({FDir.path()});
        start(form);
        // Waits for the first read to end before the log is replaced below; a late one could count
        // the new lines without any refresh.
        QTRY_COMPARE(linesIn(form), 5 * 60 * 5);

        form.CheckBoxAutoRefresh->click();
        QVERIFY(form.TimerAutoRefresh->enabled());
        QCOMPARE(form.TimerAutoRefresh->interval(), 2000);
        TLogShape longer;
        longer.minutes = 6;
        log(shown, longer);
        for (int tick = 0; tick < quietTicks; ++tick) {
            FNow = FNow.addSecs(2);
            form.TimerAutoRefreshTimer();
        }
        QVERIFY(!form.TimerRefreshDelay->enabled());
        // Guards the table: the quiet ticks must not have left minute 0, or their silence would
        // prove nothing.
        QCOMPARE(FNow.time().minute(), 0);
        QTRY_COMPARE(linesIn(form), 5 * 60 * 5);

        FNow = FNow.addSecs(2); // the first tick in 12:01
        QElapsedTimer held;
        held.start();
        form.TimerAutoRefreshTimer();
        // The re-read waits 1.5 s on a timer: the window goes on answering meanwhile.
        QVERIFY2(held.elapsed() < 1000, "the tick held the window");
        QVERIFY(form.TimerRefreshDelay->enabled());
        QCOMPARE(form.TimerRefreshDelay->interval(), 1500);
        QTRY_COMPARE(linesIn(form), 5 * 60 * 5); // read after the wait, not before
        // Stands in for the end of the 1.5 s wait. The log was replaced long before, so 1800 lines
        // can come only from this read.
        form.TimerRefreshDelayTimer();
        QVERIFY(!form.TimerRefreshDelay->enabled()); // once
        QTRY_COMPARE(linesIn(form), 6 * 60 * 5);
        QCOMPARE(form.DateTimePicker->date(), shown);

        FNow = FNow.addSecs(2);
        // A second tick within 12:01, at 12:01:03, which must not start another wait.
        form.TimerAutoRefreshTimer();
        QVERIFY(!form.TimerRefreshDelay->enabled()); // once a minute

        form.CheckBoxAutoRefresh->click();
        QVERIFY(!form.TimerAutoRefresh->enabled());
    }

    void dropOfTwoLogsFromAnotherFolderShowsOnePeriod() {
        QTemporaryDir elsewhere;
        // Written and dropped with the later day first, so the file list and the shown period can
        // be told apart: the list keeps the drop order, the period starts on the 6th.
        const QString second = TestLogs::writeDayLog(elsewhere.path(), FToday.addDays(-3));
        const QString first = TestLogs::writeDayLog(elsewhere.path(), FToday.addDays(-4));
        TFormMain form({FDir.path()});
        start(form);
        const QDate picked = form.DateTimePicker->date();

        QVERIFY(dropFiles(form, {second, first}));

        QCOMPARE(form.fileList(), (QStringList{second, first}));
        QVERIFY(form.notesCaption().startsWith(QStringLiteral("2024-Mar-06 from 10:00 to 10:04")));
        QTRY_COMPARE(linesIn(form), 2 * 5 * 60 * 5);
        const auto [from, to] = Charts::dayRange(form.ChartStrength);
        // Dates are fractions of days held as floating point, so they are compared within 1e-9 of
        // a day, less than a tenth of a millisecond. The range runs from the start of the 6th to
        // the end of the 7th, whole days and not just the minutes with data.
        QVERIFY(qAbs(from - DayCount::fromDate(FToday.addDays(-4))) < 1e-9);
        QVERIFY(qAbs(to - (DayCount::fromDate(FToday.addDays(-3)) + 1)) < 1e-9);
        // A drop leaves the picker alone, so the day buttons still step from the day chosen
        // before.
        QCOMPARE(form.DateTimePicker->date(), picked);
    }

    void dropsAreTakenAnywhereButOnlyForFiles() {
        TFormMain form({FDir.path()});
        for (QWidget *child : form.findChildren<QWidget *>())
            QVERIFY2(!child->acceptDrops(), qPrintable(child->objectName())); // so the window takes them
        QVERIFY(form.acceptDrops());

        QMimeData text;
        // Both the text and the link end in a proper log name, so a refusal can only come from
        // their not being local files.
        text.setText(QStringLiteral("2024-03-09_rx_data.txt"));
        text.setUrls({QUrl(QStringLiteral("https://example.org/2024-03-09_rx_data.txt"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that the flag read afterwards is the window's own answer.
        enter.setAccepted(false);
        QApplication::sendEvent(&form, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        QVERIFY(form.fileList().isEmpty());
    }

    void copy_data() {
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("withPdop");
        QTest::newRow("before any load") << false << false;
        QTest::newRow("without PDOP figures") << true << false;
        QTest::newRow("with PDOP figures") << true << true;
    }

    // The row is tab-separated and ends with a line break: fixes, control and PDOP, notes, then
    // six coverage figures. The longest silence runs from 10:04:59 to 24:00, 13 h 55 min or 835
    // minutes, against 600 before 10:00.
    void copy() {
        QFETCH(bool, load);
        QFETCH(bool, withPdop);
        TLogShape shape;
        shape.withPdop = withPdop;
        log(FToday.addDays(-1), shape);
        TFormMain form({FDir.path()});
        if (load)
            start(form);
        // A known text goes in first, so a Copy that did nothing cannot pass on what an earlier
        // row left behind.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        form.PopupCopy->trigger();
        const QString row = QGuiApplication::clipboard()->text();
        if (!load) {
            // Without a load the row holds just the two plain captions, with no coverage figures.
            QCOMPARE(row, QStringLiteral("Summary\tNotes\r\n"));
            return;
        }
        // The summary separates its lines with a lone carriage return, so splitting on a line feed
        // would find one line.
        const QStringList lines = form.summaryCaption().split(QLatin1Char('\r'));
        QCOMPARE(lines.size(), withPdop ? 3 : 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("Fixes:")));
        QVERIFY(lines[1].startsWith(QStringLiteral("Control:")));
        QString expected = lines[0] + QLatin1Char('\t') + lines[1];
        if (withPdop) {
            QVERIFY(lines[2].startsWith(QStringLiteral("Average PDOP: 3.00")));
            // PDOP joins the control figures with a space, not a tab, so the columns after it keep
            // their places whether or not the log has such figures.
            expected += QLatin1Char(' ') + lines[2];
        }
        // Then the coverage of yesterday's 10:00 to 10:04: 5 minutes of 1440, silent before and
        // after (the longer 10:04:59 to 24:00), no short silence.
        QCOMPARE(row, expected + QLatin1Char('\t') + form.notesCaption() +
                          QStringLiteral("\t5\t1440\t2\t835\t0\t0\r\n"));
    }

    void theDayStepButtonsExplainTheKeys() {
        // The window is neither shown nor started, so these are the texts and states the
        // constructor leaves.
        TFormMain form(QStringList{});
        const QString hint = QStringLiteral(
            "You may also type \"<\"  \">\" (or \",\"  \".\") to change the date backward or forwards");
        QCOMPARE(form.BitBtnPrev->toolTip(), hint);
        QCOMPARE(form.BitBtnNext->toolTip(), hint);
        QVERIFY(!form.CheckBoxAutoRefresh->isChecked());
        QCOMPARE(form.LabelSummary->text(), QStringLiteral("Summary"));
    }

    void closeClosesTheWindow() {
        TFormMain form(QStringList{});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Keeps the start-up step from running between the show and the click, so the test is
        // about closing alone.
        form.TimerRun->setEnabled(false);
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }
};

// Supplies main() with the application object that widgets, focus and clipboard need. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTessmoorStrip)
#include "tst_TessmoorStrip.moc"
