// The monitor's window on the offscreen platform: its design, the line handler's effect on
// labels, bars, summary, icon and LEDs, and how the day log's failures show.
#include "CardwynForm.h"
#include "ComDataPacket.h"
#include "ComLed.h"
#include "ComPort.h"
#include "DayCount.h"
#include "ErrorBox.h"
#include "LedIcons.h"
#include "MonitorSettings.h"
#include "ProgramRun.h"
#include "Shape.h"
#include "SystemTexts.h"
#include "TestSupport.h"
#include "Timer.h"
#include "qvxCheckBox.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Cardwyn;

namespace {
// Folders open to every user, so that steps run as "nobody" reach them; Windows has no such
// bits (its refusal cases are left out there).
bool openToEveryone(const QString &path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    // Qt makes a temporary folder for its owner only, and mkpath obeys the umask, so the mode is
    // set outright with chmod. encodeName gives the path in the bytes the file system uses.
    return ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
#endif
}
} // namespace

// Each test builds its own window with makeForm and hands lines straight to the packet handler, so
// no serial port is needed. Time, error boxes and the log folder are replaced in init, so a test
// can count the boxes and read the file it expects. Qt Test runs init and cleanup around every
// test and every data row.
class TestCardwynForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowHasTheDesignedCaptionSizeAndTimers();
    void controlsStandAtTheirDesignedPlaces_data();
    void controlsStandAtTheirDesignedPlaces();
    void statusLabelsAndEditUseCourierNew12Pixels();
    void otherControlsUseTheDesktopFontAtTheDesigned12Pixels();
    void firstShowFlattensTheBarsUnderTheirLabels();
    void ledIconsAreDrawnInTheStateColours_data();
    void ledIconsAreDrawnInTheStateColours();
    void redIconIsSetSoonAfterCreation();
    void severalFixLinesWithin50msChangeTheIconOnce();
    void statusLinesGoToTheirLabels_data();
    void statusLinesGoToTheirLabels();
    void positionLinesAreReadableInFull();
    void satelliteLinesDriveBarsLabelsAndSummary();
    void summarySaysSoWhenAllLevelsAreZero();
    void widestSummaryStaysClearOfTheButtons();
    void level40PinsTheBarUnderTheAveragePositionLine();
    void receiveLedBlinksOnceForABurstAndTheWatchdogIsArmed();
    void everyLineReachesTheDayLog();
    void failingMinuteMarkShowsOnTheCheckBoxAndReceptionGoesOn();
    void failedWriteAtCloseShowsTheErrorBoxAndKeepsTheWindowOpen();
    void aFolderTakenByAnotherMonitorIsSaidAndNotWritten();
    void aFolderThatCannotBeWrittenIsSaidAtStart();

private:
    std::unique_ptr<TFormMain> makeForm();
    // The handler is called directly and no events are processed between two lines. Lines fed in
    // one call therefore arrive before any timer of the window can tick, and the tests on bursts
    // and on deferred icons rely on that.
    void feed(TFormMain &form, const QStringList &lines) {
        for (const QString &line : lines)
            form.ComDataPacketPacket(line);
    }
    // The file name comes from the same DayCount function and clock as the rest of the program, so
    // a test need not spell out the format of the name.
    QString todaysLog() const { return FLogs + QLatin1Char('/') + DayCount::dayLogName(UtcNow()); }

    QTemporaryDir FTemp;
    QString FLogs;
    // Texts of the error boxes raised since init, in order. Its size shows whether a failure was
    // reported with a box, and how often.
    QStringList FErrors;
};

void TestCardwynForm::initTestCase() {
    QVERIFY(FTemp.isValid());
    keepMonitorSettingsIn(FTemp.filePath("settings"));
    // The parent must be open as well: a step running as "nobody" could not pass through it to the
    // log folder, and would then fail for another reason than the one under test.
    QVERIFY(openToEveryone(FTemp.path()));
}

void TestCardwynForm::init() {
    clearMonitorSettings();
    // One folder for each test function. The rows of a data-driven test share it, as mkpath also
    // succeeds when the folder is already there.
    FLogs = FTemp.filePath(QStringLiteral("logs-%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(FLogs));
    QVERIFY(openToEveryone(FLogs));
    FErrors.clear();
    // Collects the text instead of opening a modal box, which would stop the run until somebody
    // closed it. The lambda holds this object, so cleanup takes it out again.
    ErrorBox::setPresenter([this](const QString &, const QString &text) { FErrors << text; });
    // A fixed time keeps the day from changing between the window's write and the moment a test
    // looks for the file.
    Clock::setSource([] { return QDateTime(QDate(2016, 3, 7), QTime(12, 0, 30), Qt::UTC); });
}

void TestCardwynForm::cleanup() {
    ErrorBox::setPresenter({});
    Clock::setSource({});
    // A failed check returns from the test at once and can leave the folder at mode 0555. Opening
    // it here lets the temporary folder be removed at the end.
    openToEveryone(FLogs);
}

// The caller owns the window. As a local of the test it is destroyed before cleanup runs, while
// the presenter and the clock set in init are still in force.
std::unique_ptr<TFormMain> TestCardwynForm::makeForm() {
    TFormOptions options;
    options.logFolder = FLogs;
    // No such device here: Run fails with a message. A name of its own, as another suite may
    // be trying COM4 at the same moment (the port takes a lock on the name).
    options.port = QStringLiteral("COM17");
    // Answers as if the dialog had been cancelled, so no test can hang in a modal window.
    options.setupDialog = [](TComPort &, QWidget *) { return false; };
    return std::make_unique<TFormMain>(options);
}

void TestCardwynForm::windowHasTheDesignedCaptionSizeAndTimers() {
    auto form = makeForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Velkor TX90M - Signal Monitor & Logger"));
    // The designed client area, with the status and logging lines below it; no smaller.
    QCOMPARE(form->size(), QSize(411, 298));
    QCOMPARE(form->minimumSize(), form->size());
    QVERIFY(form->maximumSize().width() > 411);
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    // Only the fix mode timer runs from the start. The receive and watchdog timers wait for a
    // line, and TimerRun waits for the window's first show.
    QVERIFY(form->core().fixModeTimer().enabled());
    QCOMPARE(form->core().fixModeTimer().interval(), 50);
    QVERIFY(!form->core().rxTimer().enabled());
    QCOMPARE(form->core().rxTimer().interval(), 140);
    QVERIFY(!form->core().watchdogTimer().enabled());
    QCOMPARE(form->core().watchdogTimer().interval(), 1800);
    QVERIFY(!form->TimerRun->enabled());
    QCOMPARE(form->TimerRun->interval(), 20);

    QCOMPARE(form->core().packets().StopString(), QStringLiteral("\r\n"));
    // The shown state starts at 3 and the real one at 0. They differ on purpose: the first tick of
    // the fix mode timer finds the difference and sets the first icon.
    QCOMPARE(form->ShownFixState(), TFixState(3));
    QCOMPARE(form->FixState(), TFixState(0));
    QCOMPARE(form->RetryCount(), 0);
    QVERIFY(!form->Running());
    QVERIFY(form->CheckBoxLogToDisk->isChecked());
    QCOMPARE(form->CheckBoxLogToDisk->NamedAs(), QStringLiteral("LogToDisk"));
    QVERIFY(form->Edit6->isReadOnly());
    QVERIFY(!form->Edit6->hasFrame());
    QVERIFY(form->Edit6->text().isEmpty());
    QVERIFY(!form->ComLedRX->State());
    QVERIFY(!form->ComLedWatchdog->State());
    QCOMPARE(form->ComLedRX->Kind(), TLedKind::Green);
    QCOMPARE(form->ComLedWatchdog->Kind(), TLedKind::Red);
    QCOMPARE(form->ComLedWatchdog->toolTip(), QStringLiteral("No retries so far!"));
    QCOMPARE(form->ButtonSetup->toolTip(), QStringLiteral("Select COM port"));
}

void TestCardwynForm::controlsStandAtTheirDesignedPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // width and height 0: sized to its text
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, QRect r, const char *text) {
        // The name serves both as the row's tag and as the object name to look up, so a failure
        // report names the control.
        QTest::newRow(name) << QString::fromLatin1(name) << r << QString::fromUtf8(text);
    };
    row("Label0", QRect(16, 8, 0, 0), "UTC Time");
    row("Label1", QRect(16, 22, 0, 0), "Position");
    row("Label2", QRect(16, 36, 0, 0), "PDOP");
    row("Label3", QRect(16, 50, 0, 0), "Sat PRN");
    row("Label4", QRect(16, 64, 0, 0), "Sat level");
    row("Label5", QRect(16, 78, 0, 0), "Fix, Mode");
    row("Edit6", QRect(16, 99, 383, 18), "");
    for (int n = 1; n <= 8; ++n) {
        const QByteArray bar = "Shape0" + QByteArray::number(n);
        const QByteArray label = "LabelSat0" + QByteArray::number(n);
        // The step is 19 pixels: bar 1 stands at x 33 and bar 8 at 33 + 19 * 7 = 166. With a width
        // of 12 the last bar covers x 166 to 177, clear of the summary at 192.
        QTest::newRow(bar) << QString::fromLatin1(bar) << QRect(33 + 19 * (n - 1), 131, 12, 81) << QString();
        QTest::newRow(label) << QString::fromLatin1(label) << QRect(33 + 19 * (n - 1), 216, 0, 0) << "00";
    }
    row("LabelSummary", QRect(192, 140, 0, 0), "Summary");
    row("ComLedRX", QRect(342, 114, 25, 25), "");
    row("ComLedWatchdog", QRect(374, 114, 25, 25), "");
    row("ButtonSetup", QRect(338, 148, 65, 25), "Setup");
    row("ButtonRun", QRect(338, 177, 65, 25), "Run");
    row("ButtonClose", QRect(338, 206, 65, 25), "Close");
    row("CheckBoxLogToDisk", QRect(227, 211, 94, 17), "Log to disk");
}

void TestCardwynForm::controlsStandAtTheirDesignedPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    auto form = makeForm();
    // The search goes by object name, so each control must carry its member's name as its object
    // name.
    QWidget *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), geometry.topLeft());
    if (geometry.width() > 0)
        QCOMPARE(control->size(), geometry.size());
    if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), text);
        // A label without a designed size must fit its text exactly; a smaller one would cut the
        // text off.
        QCOMPARE(label->size(), label->sizeHint());
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QCOMPARE(edit->text(), text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QCOMPARE(button->text(), text);
    }
}

void TestCardwynForm::statusLabelsAndEditUseCourierNew12Pixels() {
    auto form = makeForm();
    for (QWidget *w : std::initializer_list<QWidget *>{form->Label0, form->Label1, form->Label2, form->Label3,
                                                       form->Label4, form->Label5, form->Edit6}) {
        // family() gives the family asked for, not the one the system found in its place, so this
        // holds on machines without Courier New. pixelSize() is -1 for a font sized in points, so
        // the next check also proves that the size was set in pixels.
        QCOMPARE(w->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(w->font().pixelSize(), 12);
    }
    QVERIFY(form->LabelSummary->font().family() != QStringLiteral("Courier New"));
}

void TestCardwynForm::otherControlsUseTheDesktopFontAtTheDesigned12Pixels() {
    // The layout is fixed in pixels: a desktop set to a larger font must not push the
    // summary, the buttons and the check box out of their places.
    auto form = makeForm();
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (QWidget *w : std::initializer_list<QWidget *>{form.get(), form->LabelSummary, form->ButtonSetup,
                                                       form->CheckBoxLogToDisk, form->LabelSats[0]}) {
        QCOMPARE(w->font().family(), desktop.family());
        QCOMPARE(w->font().pixelSize(), 12);
    }
}

void TestCardwynForm::firstShowFlattensTheBarsUnderTheirLabels() {
    auto form = makeForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (int n = 0; n < SatSlots; ++n) {
        QCOMPARE(form->Shapes[n]->x(), form->LabelSats[n]->x());
        // 213 is the last row above the foot of the bars at 214, so a bar of height 1 is a thin
        // line there. The designed height of 81 lasts only until the first show.
        QCOMPARE(form->Shapes[n]->y(), 213);
        QCOMPARE(form->Shapes[n]->height(), 1);
    }
    // TimerRun presses Run 20 ms later; the port given for this run does not exist here.
    // Nobody pressed it: no box, the port is waited for and the status says why.
    QTRY_VERIFY(form->LabelStatus->isVisible());
    QVERIFY2(form->LabelStatus->toolTip().startsWith(QStringLiteral("Waiting for COM17")) &&
                 form->LabelStatus->toolTip().endsWith(QStringLiteral(": ") + missingFileText()),
             qPrintable(form->LabelStatus->toolTip()));
    QVERIFY(FErrors.isEmpty());
    QCOMPARE(form->ButtonRun->text(), QStringLiteral("Stop"));
    // A missing port does not end the run: the button already offers Stop while the port is being
    // retried.
    QVERIFY(form->Running());
    QVERIFY(form->core().retrying());
    QVERIFY(!form->TimerRun->enabled());
}

void TestCardwynForm::ledIconsAreDrawnInTheStateColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("REDLED") << "REDLED" << QColor(0xFF, 0x33, 0x00);
    QTest::newRow("YELLOWLED") << "YELLOWLED" << QColor(0xFF, 0xFF, 0x99);
    QTest::newRow("LIGHTGREENLED") << "LIGHTGREENLED" << QColor(0xCC, 0xFF, 0xCC);
    QTest::newRow("GREENLED") << "GREENLED" << QColor(0x00, 0xFF, 0x00);
}

void TestCardwynForm::ledIconsAreDrawnInTheStateColours() {
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    const QIcon icon = ledIcon(name);
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(15, 15)});
    // The pixels are read without premultiplied alpha, so the colours can be compared exactly.
    const QImage image = icon.pixmap(15, 15).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);                     // transparent corner
    QCOMPARE(image.pixelColor(9, 10).rgb(), colour.rgb());           // the disc
    QCOMPARE(image.pixelColor(5, 4).rgb(), QColor(Qt::white).rgb()); // the highlight
    // Column 7 is the middle of 15 and row 0 the top, so this pixel lies on the edge of the disc.
    // It must be darker than the disc's own colour; for red, (255 + 0) / 2 gives a lightness of
    // about 127 to stay under.
    const QColor rim = image.pixelColor(7, 0);
    QVERIFY(rim.alpha() > 0 && rim.lightness() < colour.lightness()); // a dark rim
}

void TestCardwynForm::redIconIsSetSoonAfterCreation() {
    auto form = makeForm();
    // The spy can be attached after the window is made, because the first icon is set by a timer
    // and no events have been processed yet.
    QSignalSpy changes(form.get(), &QWidget::windowIconChanged);
    QTRY_COMPARE(form->ShownFixState(), TFixState(0));
    QCOMPARE(changes.size(), 1);
    // Equal cache keys mean shared icon data, not just the same picture. ledIcon must therefore
    // hand out copies of one kept icon for each name; an icon drawn afresh at each call would fail
    // here.
    QCOMPARE(form->windowIcon().cacheKey(), ledIcon(QStringLiteral("REDLED")).cacheKey());
    QCOMPARE(QApplication::windowIcon().cacheKey(), ledIcon(QStringLiteral("REDLED")).cacheKey());
}

void TestCardwynForm::severalFixLinesWithin50msChangeTheIconOnce() {
    auto form = makeForm();
    // The first change, to red, must be over before the spy is attached, or it would be counted
    // along with the one under test.
    QTRY_COMPARE(form->ShownFixState(), TFixState(0));
    QSignalSpy changes(form.get(), &QWidget::windowIconChanged);
    feed(*form, {"Fix, Mode : 2D , Inactive", "Fix, Mode : 3D , Coarse", "Fix, Mode : 2D , Coarse"});
    QCOMPARE(form->FixState(), TFixState(2));
    QCOMPARE(form->ShownFixState(), TFixState(0)); // deferred to TimerFixMode
    QTRY_COMPARE(form->ShownFixState(), TFixState(2));
    // 120 ms covers two more ticks of the 50 ms timer, time enough for a needless second change to
    // show up in the count.
    QTest::qWait(120);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(form->windowIcon().cacheKey(), ledIcon(QStringLiteral("LIGHTGREENLED")).cacheKey());
    QCOMPARE(form->Label5->text(), QStringLiteral("Fix, Mode : 2D , Coarse"));

    // No keyword: the state and the icon stay.
    feed(*form, {"Fix, Mode : 3D , Searching"});
    // The line does say 3D, yet the state stays at 2: the dimension alone is not enough to change
    // it.
    QTest::qWait(120);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(form->ShownFixState(), TFixState(2));
}

// Each row gives a line and the control that must show it in full. An empty control name means
// that no control may change.
void TestCardwynForm::statusLinesGoToTheirLabels_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("control");
    QTest::newRow("time") << "UTC Time  : 12:00:05 07.03.16"
                          << "Label0";
    QTest::newRow("position") << "Position  : 5130.1234N 00007.5678W 45m"
                              << "Label1";
    QTest::newRow("PDOP") << "PDOP      :  3"
                          << "Label2";
    // A line is recognised by how it begins: this one has a semicolon after PDOP, not the usual
    // padding and colon, and still belongs to Label2.
    QTest::newRow("PDOP and satellites") << "PDOP; sats: 2; 7"
                                         << "Label2";
    QTest::newRow("satellite numbers") << "Sat PRN   : 12,00,05"
                                       << "Label3";
    QTest::newRow("satellite levels") << "Sat level : 7,0,3"
                                      << "Label4";
    QTest::newRow("fix and mode") << "Fix, Mode : 3D , Fine"
                                  << "Label5";
    QTest::newRow("average position") << "Avg. Posn.: 5130.1200N 00007.5600W 44m"
                                      << "Edit6";
    // Lines come from outside: shown as the characters received, never as markup.
    QTest::newRow("time line that looks like markup") << "UTC Time  : <b>12:00:05</b> &amp; <img src=x>"
                                                      << "Label0";
    QTest::newRow("fix line that looks like markup") << "Fix, Mode : <font color=red>3D</font>"
                                                     << "Label5";
    // The labels are matched with regard to case, so this line counts as unknown.
    QTest::newRow("lower-case label") << "utc time  : 12:00:05 07.03.16"
                                      << "";
    QTest::newRow("unknown line") << "Receiver restarted"
                                  << "";
    QTest::newRow("empty line") << ""
                                << "";
}

void TestCardwynForm::statusLinesGoToTheirLabels() {
    QFETCH(QString, line);
    QFETCH(QString, control);
    auto form = makeForm();
    auto texts = [&] {
        QStringList t;
        for (QWidget *w :
             std::initializer_list<QWidget *>{form->Label0, form->Label1, form->Label2, form->Label3,
                                              form->Label4, form->Label5, form->Edit6})
            t << (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                            : qobject_cast<QLineEdit *>(w)->text());
        return t;
    };
    // All seven texts are taken before the line is fed and one entry is replaced, so the
    // comparison also catches a line that spills into a second control.
    QStringList expected = texts();
    const QStringList names{"Label0", "Label1", "Label2", "Label3", "Label4", "Label5", "Edit6"};
    if (!control.isEmpty())
        expected[names.indexOf(control)] = line;
    feed(*form, {line});
    QCOMPARE(texts(), expected);
    // Edit6 is not a QLabel and is passed over here. For the labels, plain text has to be set
    // explicitly, as Qt's default guesses from the content and would render a line that looks like
    // markup.
    if (auto *label = form->findChild<QLabel *>(control)) {
        QCOMPARE(label->size(), label->sizeHint());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

void TestCardwynForm::positionLinesAreReadableInFull() {
    auto form = makeForm();
    form->show();
    // Both lines have 61 characters. At 7 pixels each that makes 427, more than the 383 of Edit6
    // and, from x 16, past the window's 411.
    const QString position = "Position  : Lat 40 34.0833 N, Lon 000 11.5583 W, Alt   47.5 m";
    const QString average = "Avg. Posn.: Lat 40 34.0833 N, Lon 000 11.5583 W, Alt   47.5 m";
    feed(*form, {position, average});
    // Wider than the window at this font: the whole text is in the tooltip.
    QVERIFY(form->Label1->x() + form->Label1->width() > form->width() ||
            form->Edit6->fontMetrics().horizontalAdvance(average) > form->Edit6->width());
    QCOMPARE(form->Label1->toolTip(), position);
    QCOMPARE(form->Edit6->toolTip(), average);
    QCOMPARE(form->Edit6->text(), average);
}

void TestCardwynForm::satelliteLinesDriveBarsLabelsAndSummary() {
    auto form = makeForm();
    form->show();
    // The numbers are only remembered here; the level line that follows pairs them with its values
    // by position and redraws the bars.
    feed(*form, {"Sat PRN   : 12,00,05,00,00,00"});
    // Numbers alone change no bar.
    QCOMPARE(form->LabelSats[0]->text(), QStringLiteral("00"));
    feed(*form, {"Sat level : 7,0,3,0,0,0"});
    // The slots are ordered by satellite number, not by place in the line: 05 comes before 12
    // although it was sent last. Entries numbered 00 are empty channels and take no slot.
    QCOMPARE(form->LabelSats[0]->text(), QStringLiteral("05"));
    // Level 3 gives a height of 9 and level 7 one of 21, three pixels a level. Both end at the
    // same foot: 205 + 9 = 193 + 21 = 214.
    QCOMPARE(form->Shapes[0]->geometry(), QRect(33, 205, 12, 9));
    QCOMPARE(form->LabelSats[1]->text(), QStringLiteral("12"));
    QCOMPARE(form->Shapes[1]->geometry(), QRect(52, 193, 12, 21));
    for (int n = 2; n < SatSlots; ++n) {
        // Once levels have arrived, a free slot shows "--"; "00" is the text from before the first
        // level line.
        QCOMPARE(form->LabelSats[n]->text(), QStringLiteral("--"));
        QCOMPARE(form->Shapes[n]->height(), 1);
        QCOMPARE(form->Shapes[n]->y(), 213);
    }
    // Two satellites were numbered and both have a level, hence 2/2; the 00 channels are not in
    // the total. The average is (7 + 3) / 2 = 5.0. Level 7 counts as a good signal and level 3
    // does not.
    QCOMPARE(form->LabelSummary->text(),
             QStringLiteral("RX/total: 2/2 = 100%\nAverage strength: 5.0\nGood signal on 1 satellite."));
    QCOMPARE(form->LabelSummary->size(), form->LabelSummary->sizeHint());
}

void TestCardwynForm::summarySaysSoWhenAllLevelsAreZero() {
    auto form = makeForm();
    feed(*form, {"Sat PRN   : 01,02,03,04,05,06,07,08", "Sat level : 5,0,0,0,0,0,0,0"});
    // 1 of 8 is 12.5 percent, shown rounded up to 13.
    QVERIFY(form->LabelSummary->text().startsWith(QStringLiteral("RX/total: 1/8 = 13%\n")));
    // No new number line is sent: the eight numbers from before still apply, so the total stays 8.
    // With nothing received the average line gives way to a plain sentence.
    feed(*form, {"Sat level : 0,0,0,0,0,0,0,0"});
    QCOMPARE(form->LabelSummary->text(), QStringLiteral("RX/total: 0/8 = 0%\nNo signal on any satellite."));
    // This window was never shown, so its bars still had their designed height; the 1 here comes
    // from the levels and not from the first show.
    for (int n = 0; n < SatSlots; ++n)
        QCOMPARE(form->Shapes[n]->height(), 1);
}

void TestCardwynForm::widestSummaryStaysClearOfTheButtons() {
    auto form = makeForm();
    form->show();
    feed(*form, {"Sat PRN   : 01,02,03,04,05,06,07,08", "Sat level : 12,12,12,12,12,12,12,12"});
    // Level 12 on all eight slots gives two-digit averages, 100% and the plural, and so the
    // longest lines.
    QVERIFY(form->LabelSummary->text().endsWith(QStringLiteral("Good signal on 8 satellites.")));
    QCOMPARE(form->LabelSummary->pos(), QPoint(192, 140));
    // right() is the last column inside the label. From x 192 the summary may be at most 146 wide,
    // ending at 337, one short of the Setup button at 338.
    QVERIFY2(form->LabelSummary->geometry().right() < form->ButtonSetup->x(),
             qPrintable(QStringLiteral("summary ends at %1").arg(form->LabelSummary->geometry().right())));
}

void TestCardwynForm::level40PinsTheBarUnderTheAveragePositionLine() {
    auto form = makeForm();
    feed(*form, {"Sat PRN   : 09", "Sat level : 40"});
    // At three pixels a level, 40 would need 120 and reach up to y 94, across the edit line. The
    // bar is held at 117, where Edit6 ends (99 + 18), which leaves 214 - 117 = 97.
    QCOMPARE(form->Shapes[0]->y(), 117);
    QCOMPARE(form->Shapes[0]->height(), 97);
    // It stops two pixels above its label.
    QCOMPARE(form->Shapes[0]->geometry().bottom() + 2, form->LabelSats[0]->y() - 1);
}

void TestCardwynForm::receiveLedBlinksOnceForABurstAndTheWatchdogIsArmed() {
    auto form = makeForm();
    // Lit by hand, so that the check below can see a received line put it out.
    form->ComLedWatchdog->setState(true);
    feed(*form, {"UTC Time  : 12:00:05 07.03.16", "Position  : x", ""});
    QVERIFY(form->ComLedRX->State());
    QVERIFY(!form->ComLedWatchdog->State());
    QVERIFY(form->core().watchdogTimer().enabled());
    QVERIFY(form->core().rxTimer().enabled());
    QTRY_VERIFY_WITH_TIMEOUT(!form->ComLedRX->State(), 1000);
    // The receive timer stops itself after its one tick, so a burst gives one blink of about 140
    // ms and no steady flashing.
    QVERIFY(!form->core().rxTimer().enabled());
}

void TestCardwynForm::everyLineReachesTheDayLog() {
    auto form = makeForm();
    // Lines that no label takes are logged too: an empty one, one with a control character and a
    // level line with no numbers before it. A lone carriage return stays inside its line, as only
    // the pair \r\n ends a packet.
    const QStringList lines{"UTC Time  : 12:00:05 07.03.16", "", "Sat level : 1", "garbage \x01 line",
                            "x\ry"};
    feed(*form, lines);
    QCOMPARE(form->dayLog().lines().toStringList(), lines);
}

void TestCardwynForm::failingMinuteMarkShowsOnTheCheckBoxAndReceptionGoesOn() {
#ifdef Q_OS_WIN
    QSKIP("the refusal is made with POSIX permission bits");
#else
    auto form = makeForm();
    // Without the write bit no file can be created in the folder, so the write at the next minute
    // mark has to fail.
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0555) == 0);
    {
        // Root ignores permission bits, so the feed runs without its rights. The block ends the
        // object's life before the next chmod, which needs the folder's owner again.
        TUnprivileged nobody;
        feed(*form, {"Position  : a", "UTC Time  : 12:01:00 07.03.16"});
    }
    QVERIFY(FErrors.isEmpty()); // no modal box
    QVERIFY(form->CheckBoxLogToDisk->toolTip().startsWith(QStringLiteral("Logging is failing")));
    QVERIFY(form->CheckBoxLogToDisk->toolTip().contains(todaysLog()));
    QCOMPARE(form->CheckBoxLogToDisk->palette().color(QPalette::WindowText), QColor(Qt::red));

    feed(*form, {"Position  : b"});
    QCOMPARE(form->Label1->text(), QStringLiteral("Position  : b"));
    // The two lines of the failed write are still held, together with the new one.
    QCOMPARE(form->dayLog().lines().count(), 3);

    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0777) == 0);
    feed(*form, {"UTC Time  : 12:02:00 07.03.16"});
    QVERIFY(form->CheckBoxLogToDisk->toolTip().isEmpty());
    QVERIFY(form->CheckBoxLogToDisk->palette().color(QPalette::WindowText) != QColor(Qt::red));
    // The next minute mark writes everything held back, in order and each line once, so a passing
    // failure loses nothing.
    QCOMPARE(fileBytes(todaysLog()), QByteArray("Position  : a\r\nUTC Time  : 12:01:00 07.03.16\r\n"
                                                "Position  : b\r\nUTC Time  : 12:02:00 07.03.16\r\n"));
#endif
}

void TestCardwynForm::failedWriteAtCloseShowsTheErrorBoxAndKeepsTheWindowOpen() {
#ifdef Q_OS_WIN
    QSKIP("the refusal is made with POSIX permission bits");
#else
    auto form = makeForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Run is pressed by a timer after the first show. Waiting until that is over makes sure the
    // single box counted below comes from the close.
    QTRY_VERIFY(form->core().retrying()); // Run found no COM17
    QVERIFY(FErrors.isEmpty());
    feed(*form, {"Position  : kept"});
    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0555) == 0);
    {
        TUnprivileged nobody;
        // close() returns false when the window refuses it. Closing anyway would lose the lines
        // that are not yet on disk.
        QVERIFY(!form->close());
    }
    QVERIFY(form->isVisible());
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].startsWith(QStringLiteral("Cannot create file \"%1\".").arg(todaysLog())),
             qPrintable(FErrors[0]));
    // The first letter is left out so that the check holds whether the system's message begins
    // with a capital or not.
    QVERIFY2(FErrors[0].contains(QStringLiteral("ermission denied")), qPrintable(FErrors[0]));

    QVERIFY(::chmod(QFile::encodeName(FLogs).constData(), 0777) == 0);
    // The refused close kept the line, so a second try writes it and the window goes.
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QCOMPARE(fileBytes(todaysLog()), QByteArray("Position  : kept\r\n"));
#endif
}

// A second, real process holds the folder, since the refusal has to work between programs and not
// just between two objects in one.
void TestCardwynForm::aFolderTakenByAnotherMonitorIsSaidAndNotWritten() {
    // A headless monitor (a service) logs into the folder this window is pointed at.
    QProcess service;
    service.setProcessEnvironment(TestPrograms::environment(
        TestPrograms::TDisplay::Inherited, FTemp.filePath(QStringLiteral("service-config"))));
    service.start(QStringLiteral(CARDWYN_EXE),
                  {QStringLiteral("--headless"), QStringLiteral("--port"),
                   FTemp.filePath(QStringLiteral("no-device")), QStringLiteral("--log-dir"), FLogs});
    QByteArray serviceSays;
    // The service must have the folder before the window is made, or the window could take it
    // first. The output may come in pieces, so each try appends what is new and searches the
    // whole.
    QTRY_VERIFY_WITH_TIMEOUT((serviceSays += service.readAllStandardError()).contains("Logging "), 10000);
    // Stops the service on every way out from here, including a failed check, which returns early.
    // The window is declared later and so is destroyed before the service ends.
    struct TStop {
        QProcess &process;
        ~TStop() {
            process.terminate();
            process.waitForFinished(5000);
        }
    } stop{service};

    auto form = makeForm();
    // Said at once, naming the holder, and shown on the check box while it lasts.
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].contains(
                 QStringLiteral("written by another monitor, process %1").arg(service.processId())),
             qPrintable(FErrors[0]));
    QCOMPARE(form->CheckBoxLogToDisk->toolTip(), form->dayLog().lockedBy());
    QCOMPARE(form->CheckBoxLogToDisk->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The user's choice is left as it was: the box reports the trouble by colour and tooltip but
    // does not untick itself.
    QVERIFY(form->CheckBoxLogToDisk->isChecked());

    // Lines are shown, but neither a minute mark nor the close writes them there.
    feed(*form, {"Position  : shown", "UTC Time  : 12:01:00 07.03.16"});
    QCOMPARE(form->Label1->text(), QStringLiteral("Position  : shown"));
    // The fixed clock works in this process only, so a file with this day's name could come only
    // from the window.
    QVERIFY(!QFile::exists(todaysLog()));
    QVERIFY(form->close());
    QVERIFY(!QFile::exists(todaysLog()));
    // Closing adds no second box: the lines were known not to be logged, so the window may go.
    QCOMPARE(FErrors.size(), 1);
}

void TestCardwynForm::aFolderThatCannotBeWrittenIsSaidAtStart() {
#ifdef Q_OS_WIN
    QSKIP("mounting a read-only tmpfs needs a POSIX system");
#else
    // A read-only file system binds root too, unlike permission bits.
    if (geteuid() != 0)
        QSKIP("mounting a read-only tmpfs needs root");
    // execute() gives a negative value when mount cannot be started at all, so the comparison with
    // 0 covers a missing program as well as a refusal.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("ro,size=16k"), QStringLiteral("tmpfs"), FLogs}) != 0)
        QSKIP("no tmpfs could be mounted here");
    // Unmounts on every way out. The window is declared after it and so is gone first, holding
    // nothing open there, and the temporary folder can later be removed, which a mounted folder
    // would prevent.
    struct TUnmount {
        QString path;
        ~TUnmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{FLogs};

    auto form = makeForm();
    // Before any line or minute mark: the error box, the red box and the loud logging line.
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].contains(QStringLiteral("cannot be written: Read-only file system")),
             qPrintable(FErrors[0]));
    QCOMPARE(form->CheckBoxLogToDisk->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY2(form->LabelLogging->text().startsWith(QStringLiteral("NOT LOGGING: The folder ")),
             qPrintable(form->LabelLogging->text()));
#endif
}

// Creates the application object that widgets need, then runs the private slots in the order they
// are declared. The include below it is needed because a class with Q_OBJECT in a .cpp file has
// its moc output compiled in with it.
QTEST_MAIN(TestCardwynForm)
#include "tst_CardwynForm.moc"
