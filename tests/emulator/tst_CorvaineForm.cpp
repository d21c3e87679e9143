// The emulator's window on a real pseudo-terminal: what the buttons and ticks put on the
// wire, the states of Send, the Com Setup sequence and the stored port settings.
#include "CorvaineForm.h"
#include "ModalDialog.h"

#include "Captures.h"
#include "ComPort.h"
#include "ComSetupDialog.h"
#include "ErrorBox.h"
#include "PtyPair.h"
#include "Timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using Corvaine::TCorvaineOptions;
using Corvaine::TFormCorvaine;

namespace {

// Drives the emulator window against a real pseudo-terminal and compares the bytes that come out
// at the far end with the lines of a capture file. A test builds a window from a capture, a port
// and a tick length, clicks its buttons, calls TimerSecondsTimer by hand for a tick, and then
// looks at the wire, the labels, the replay's line index and the stored settings. The settings
// path has to be in place before a window is built, because the window loads its port settings
// while it is constructed. Windows are locals of the test bodies, so they are gone before cleanup
// drops the pty and the folder.
const QString TimeLine1 = QStringLiteral("UTC Time  : 10:20:30 05.06.24");
// A line that starts with "UTC" closes a burst. These two lines, one second apart, cut the usual
// capture {"a", TimeLine1, "b", TimeLine2} into two bursts: "a" with TimeLine1, then "b" with
// TimeLine2.
const QString TimeLine2 = QStringLiteral("UTC Time  : 10:20:31 05.06.24");

// The lines the memo shows, row by row.
QStringList memoLines(const TFormCorvaine &form) {
    QStringList lines;
    // Reads the model and not the view, so rows scrolled out of sight are included. An empty model
    // gives an empty list.
    const QAbstractItemModel *model = form.MemoLog->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order they are
// declared, with init before and cleanup after each test. A slot ending in _data supplies the rows
// for the test of the same name. The members below carry what init, makeForm and the test bodies
// share.
class TestCorvaineForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void theWindowIsBuiltAsDesigned();
    void controlsFollowTheirAnchorsWhenTheWindowIsResized();
    void theSpeedBoxHoldsItsWidestNumberOnEveryStyle_data();
    void theSpeedBoxHoldsItsWidestNumberOnEveryStyle();
    void theWindowAsksForAnInstalledFontAtTheDesignedSize();
    void theCaptureInTheWorkingFolderFillsTheMemo();
    void theSampleCaptureBesideTheProgramIsReplayedFromThere();
    void withoutAReplayFileTheMemoIsEmptyAndSendOpensThePortButSendsNothing();
    void aFileWithoutTimeLinesGoesOutWholeOnEveryTickAndTheLabelShowsItsLastLine();
    void aLastTimeLineEndsItsTickAndTheNextTickStartsAtTheFirstLine();
    void theLabelShowsTheSentLineAsItStandsEvenWhenItLooksLikeMarkup();
    void lowerCaseUtcDoesNotEndABurst();
    void anEmptyLineGoesOutAsCrLf();
    void stopThenSendStartsAgainAtTheFirstLine();
    void anIdleTickPutsTheReplayBackToTheFirstLine();
    void failedStartThenSendReturnsToIdleWithoutAMessage();
    void aWriteFailureKeepsTheLineIndexAndTheNextTickSendsThatLine();
    void comSetupThenCancelStores4800BaudAndNoFlowControl();
    void comSetupWhileSendingSendsTheMissedLineAfterTheDialog();
    void comSetupOkStoresTheChosenSettings();
    void theFirstRunCreatesTheKeyAndLeavesThePortNameEmpty();
    void storedSettingsAreLoadedAtStart();
    void theTimerSendsOneBurstPerTick();
    void closeClosesTheWindowAndThePort();
    void theMemoMarksAndShowsTheLineLastSent();
    void theActiveFaultsAndTheStartTimeAreShown();
    void theSpeedRestampAndLoopControlsSetTheReplay();
    void onceStopsSendingAfterTheLastLine();
    void theStartTimeBoxSetsWhereTheNextSendBegins();

private:
    // A window on a capture of these lines, its port on the pty, its timer out of the way
    // (the test ticks by hand) unless tickMs says otherwise.
    std::unique_ptr<TFormCorvaine> makeForm(const QStringList &lines, int tickMs = 3600 * 1000);
    QSettings storedSettings() const;
    // Sends a press and a release to the button itself, so the button's own handling is tested,
    // and it works as well for the windows here that are never shown.
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<QTemporaryDir> FFolder; // capture files and settings of one test
    // The window is given slavePath() as its port; readAll() returns what arrived at the other
    // end.
    std::unique_ptr<TPtyPair> FPty;
    // Texts of the errors raised during one test, in order, put there by the presenter that init
    // sets.
    QStringList FMessages;
};

// Runs before each test and each data row. The order matters: the settings path lies inside the
// folder, so the folder must exist first, and a failed QVERIFY leaves init early, so that the test
// body is not run on a half-built set-up.
void TestCorvaineForm::init() {
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    // A fresh settings store for each test: the first run has nothing stored.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FFolder->filePath(QStringLiteral("config")));
    FPty = std::make_unique<TPtyPair>();
    QVERIFY(FPty->isValid());
    FMessages.clear();
    // The message is recorded for the test to compare, and the first argument is dropped. The
    // lambda holds this, which is why cleanup takes the presenter away again.
    ErrorBox::setPresenter([this](const QString &, const QString &text) { FMessages << text; });
}

// Undoes init in reverse: first the presenter, which points into this object, then the pty, then
// the folder with the captures and the settings file.
void TestCorvaineForm::cleanup() {
    ErrorBox::setPresenter({});
    FPty.reset();
    FFolder.reset();
}

// Needs FFolder and FPty from init. The default tick of 3600 * 1000 ms is one hour, so the
// window's own timer does not fire within a test and the ticks counted are the ones the test
// makes.
std::unique_ptr<TFormCorvaine> TestCorvaineForm::makeForm(const QStringList &lines, int tickMs) {
    TCorvaineOptions options;
    // An empty list names a file that is not written, so the window starts without a capture; it
    // does not stand for an empty file.
    options.replayFile = lines.isEmpty() ? FFolder->filePath(QStringLiteral("absent.txt"))
                                         : writeCapture(FFolder->path(), lines);
    options.port = FPty->slavePath();
    options.tickMs = tickMs;
    auto form = std::make_unique<TFormCorvaine>(options);
    form->show();
    return form;
}

QSettings TestCorvaineForm::storedSettings() const {
    // A QSettings cannot be copied, so it is built directly in the caller's object by returning
    // the constructor call. The two names must match those the window uses, or the tests would
    // read and write a different store.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostwyn"),
                     QStringLiteral("Corvaine"));
}

void TestCorvaineForm::theWindowIsBuiltAsDesigned() {
    auto form = makeForm({"a"});
    QCOMPARE(form->windowTitle(), QStringLiteral("Velkor Emulator"));
    QCOMPARE(form->size(), QSize(527, 336));
    QCOMPARE(form->MemoLog->geometry(), QRect(16, 16, 497, 185));
    QCOMPARE(form->LabelSent->pos(), QPoint(80, 224));
    QCOMPARE(form->LabelSent->text(), QStringLiteral("Sent strings appear here."));
    QVERIFY(!form->LabelSent->isElided());
    QCOMPARE(form->ButtonComSetup->geometry(), QRect(16, 264, 73, 25));
    QCOMPARE(form->ButtonComSetup->text(), QStringLiteral("Com Setup"));
    QCOMPARE(form->ButtonSend->geometry(), QRect(16, 303, 73, 25));
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
    QCOMPARE(form->ButtonClose->geometry(), QRect(446, 303, 73, 25));
    QCOMPARE(form->ButtonClose->text(), QStringLiteral("Close"));
    QVERIFY(!form->sending());
    // The port, the bursts sent and the position in the capture, under the list.
    QCOMPARE(form->LabelStatus->geometry(), QRect(16, 204, 497, 16));
    QCOMPARE(form->LabelStatus->text(),
             QStringLiteral("Port %1 \u00b7 0 bursts sent \u00b7 line 1 of 1").arg(FPty->slavePath()));
    QVERIFY(!form->core().port().Connected());
    QVERIFY(!form->core().port().DTR());
    QCOMPARE(form->core().port().FlowControl(), TFlowControl::None);

    TFormCorvaine designed; // the real interval when no test shortens it
    QCOMPARE(designed.core().tickIntervalMs(), 1000.0);
}

// Adding 200 to the width and 100 to the height separates the anchors. The memo is tied to all
// four sides and grows: 497 + 200 = 697 and 185 + 100 = 285. Send keeps its left edge and moves
// down, 303 + 100 = 403. Close follows the right edge as well, 446 + 200 = 646.
void TestCorvaineForm::controlsFollowTheirAnchorsWhenTheWindowIsResized() {
    auto form = makeForm({"a"});
    form->resize(727, 436); // 200 wider, 100 taller
    QCOMPARE(form->MemoLog->geometry(), QRect(16, 16, 697, 285));
    QCOMPARE(form->LabelSent->pos(), QPoint(80, 324));
    QCOMPARE(form->ButtonComSetup->geometry(), QRect(16, 364, 73, 25));
    QCOMPARE(form->ButtonSend->geometry(), QRect(16, 403, 73, 25));
    QCOMPARE(form->ButtonClose->geometry(), QRect(646, 403, 73, 25));
    // Going back to the designed size must give the designed positions again, so offsets may not
    // add up over several resizes.
    form->resize(527, 336);
    QCOMPARE(form->MemoLog->geometry(), QRect(16, 16, 497, 185));
    QCOMPARE(form->ButtonClose->geometry(), QRect(446, 303, 73, 25));
}

// The frame and the arrow buttons take a different share of the box in each style, so a number
// that fits in one may be cut off in another.
void TestCorvaineForm::theSpeedBoxHoldsItsWidestNumberOnEveryStyle_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("fusion") << QStringLiteral("fusion");
    QTest::newRow("windows") << QStringLiteral("windows");
}

void TestCorvaineForm::theSpeedBoxHoldsItsWidestNumberOnEveryStyle() {
    QFETCH(QString, style);
    // The name is kept and not the pointer, because QApplication::setStyle deletes the style it
    // replaces.
    const QString before = QApplication::style()->name();
    QApplication::setStyle(style);
    // A failing QVERIFY or QCOMPARE returns from the function, so the guard is what puts the style
    // back on those paths too. It is declared before the window and therefore runs after the
    // window is destroyed.
    const auto restore = qScopeGuard([&before] { QApplication::setStyle(before); });
    // An unknown style name leaves the current style in place; without this check the row would
    // pass while testing another style.
    QCOMPARE(QApplication::style()->name(), style);
    auto form = makeForm({"a"});
    QDoubleSpinBox *box = form->SpinBoxSpeed;
    // QAbstractSpinBox keeps its line edit behind a protected accessor, so it is looked up as a
    // child.
    auto *edit = box->findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("1.00"));
    // The line edit keeps two pixels each side and one for the cursor.
    const QRect room = edit->contentsRect().marginsRemoved(edit->textMargins());
    const QFontMetrics metrics = edit->fontMetrics();
    const QString widest = box->textFromValue(box->maximum());
    // The widest text needs its own width plus 5 px: a 40 px number asks for 45 px of room.
    QVERIFY2(metrics.horizontalAdvance(widest) + 2 * 2 + 1 <= room.width(),
             qPrintable(QStringLiteral("%1 px for '%2' in %3 px")
                            .arg(metrics.horizontalAdvance(widest))
                            .arg(widest)
                            .arg(room.width())));
    QVERIFY(metrics.height() <= room.height());
    // The line edit's geometry is relative to the box and the box's is relative to its parent, so
    // the first is moved by the box's position before the two are compared.
    QVERIFY(box->geometry().contains(edit->geometry().translated(box->pos())));
    // The box makes room for itself: it covers neither its label nor the check boxes beside it.
    QVERIFY(box->geometry().left() > form->LabelSpeed->geometry().right());
    QVERIFY(box->geometry().right() < form->CheckBoxRestamp->geometry().left());
    QVERIFY(form->CheckBoxLoop->geometry().right() < form->ButtonClose->geometry().left());
    // Close moves left as the window narrows while the check boxes stay, so the minimum size is
    // where they come closest.
    form->resize(form->minimumSize());
    QVERIFY(form->CheckBoxLoop->geometry().right() < form->ButtonClose->geometry().left());
}

void TestCorvaineForm::theWindowAsksForAnInstalledFontAtTheDesignedSize() {
    // Tahoma where it is installed; otherwise the first installed family it names, never
    // one left to the engine's fallback (which under wine drew no text in the edit boxes).
    auto form = makeForm({"a"});
    const QStringList families = form->font().families();
    QCOMPARE(families.value(0), QStringLiteral("Tahoma"));
    const auto installed = std::find_if(families.begin(), families.end(), [](const QString &family) {
        return QFontDatabase::hasFamily(family);
    });
    // Has to stand before the iterator is dereferenced below: when no family is installed, it is
    // the end iterator.
    QVERIFY2(installed != families.end(), qPrintable(families.join(QStringLiteral(", "))));
    // fontInfo() tells which font is really in use, while font() repeats what was asked for.
    // Comparing with the first installed family shows that the choice follows the order of the
    // list.
    QCOMPARE(form->EditStartAt->fontInfo().family(), *installed);
    QCOMPARE(form->SpinBoxSpeed->fontInfo().family(), *installed);
    QCOMPARE(form->font().pointSize(), 8);
}

void TestCorvaineForm::theCaptureInTheWorkingFolderFillsTheMemo() {
    QFile f(FFolder->filePath(QStringLiteral("VELKORTX90L5B.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(crlf({"first", TimeLine1}));
    f.close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(FFolder->path());
    // The capture's default name is relative and is resolved while the window is built, so the
    // working folder need hold only for this line. It is set back at once because it belongs to
    // the whole process and this folder is deleted in cleanup.
    TFormCorvaine form; // default options: the capture by its name, in the working folder
    QDir::setCurrent(before);
    QCOMPARE(memoLines(form), (QStringList{"first", TimeLine1}));
}

void TestCorvaineForm::theSampleCaptureBesideTheProgramIsReplayedFromThere() {
#ifndef CORVAINE_DIR
    QSKIP("the sample capture is made with the generator, which is not part of this build");
#else
    const QString before = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(CORVAINE_DIR));
    TCorvaineOptions options;
    options.port = FPty->slavePath();
    TFormCorvaine form(options);
    QDir::setCurrent(before);
    const QStringList lines = memoLines(form);
    QVERIFY(lines.size() > 3600);
    QVERIFY(lines.first().startsWith(QLatin1String("UTC Time  :")));
    click(form.ButtonSend);
    // The first line is itself a time line, so the first tick sends that line alone and the second
    // tick sends the rest of the first second.
    form.TimerSecondsTimer();
    form.TimerSecondsTimer();
    // The second tick sends one whole second: its lines after the time line, then the next time line.
    const QByteArray wire = FPty->readAll();
    // Starts at 1 to step over the opening time line. With lines U0, x, y, U1 the loop stops at 3,
    // and mid(0, 4) is what the two ticks together put on the wire.
    qsizetype next = 1;
    while (next < lines.size() && !lines.at(next).startsWith(QLatin1String("UTC")))
        ++next;
    // At least one line must lie between the two time lines; otherwise the second burst would be a
    // lone time line and would not show that a whole second goes out.
    QVERIFY(next > 1);
    QCOMPARE(wire, crlf(lines.mid(0, next + 1)));
    QCOMPARE(form.LabelSent->text(), lines.at(next));
#endif
}

void TestCorvaineForm::withoutAReplayFileTheMemoIsEmptyAndSendOpensThePortButSendsNothing() {
    auto form = makeForm({});
    QVERIFY(memoLines(*form).isEmpty());
    click(form->ButtonSend);
    QVERIFY(form->core().port().Connected());
    QVERIFY(form->sending());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Stop"));
    form->TimerSecondsTimer();
    form->TimerSecondsTimer();
    QVERIFY(FPty->readAll().isEmpty());
    QCOMPARE(form->LabelSent->text(), QStringLiteral("Sent strings appear here."));
    // A missing capture is not reported as an error, neither when the window is built nor when
    // sending starts.
    QVERIFY(FMessages.isEmpty());
}

void TestCorvaineForm::aFileWithoutTimeLinesGoesOutWholeOnEveryTickAndTheLabelShowsItsLastLine() {
    const QStringList lines{"Sat PRN   : 01,02", "Sat level : 5,6", "Fix, Mode : 3D , Fine"};
    auto form = makeForm(lines);
    click(form->ButtonSend);
    for (int tick = 0; tick < 3; ++tick) {
        form->TimerSecondsTimer();
        QCOMPARE(FPty->readAll(), crlf(lines));
        QCOMPARE(form->LabelSent->text(), lines.last());
        // With no time line to stop at, a burst runs to the end of the capture and the index wraps
        // to 0 within the same tick, so the three ticks send the same three lines.
        QCOMPARE(form->replay().lineIndex(), 0);
    }
}

void TestCorvaineForm::theLabelShowsTheSentLineAsItStandsEvenWhenItLooksLikeMarkup() {
    // A capture is any text file: a line with what looks like a tag must not be rendered.
    const QString line = QStringLiteral("UTC <b>10:20:30</b> &amp; <i>05.06.24</i>");
    auto form = makeForm({line});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({line}));
    // The wire cannot show how the label drew the text, so its width is measured. Rendered as
    // markup, the tags would vanish and the text would come out narrower than its plain
    // characters.
    const int shownWidth = form->LabelSent->sizeHint().width();
    QVERIFY2(shownWidth >= form->LabelSent->fontMetrics().horizontalAdvance(line),
             "the label drew the line as markup, not as its characters");
}

void TestCorvaineForm::aLastTimeLineEndsItsTickAndTheNextTickStartsAtTheFirstLine() {
    auto form = makeForm({"a", TimeLine1, "b", TimeLine2});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
    QCOMPARE(form->LabelSent->text(), TimeLine1);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"b", TimeLine2}));
    QCOMPARE(form->LabelSent->text(), TimeLine2);
    // TimeLine2 ends both the burst and the capture. The index wraps at once, so this third tick
    // already sends the first burst again and no tick is spent on an empty one.
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
}

void TestCorvaineForm::lowerCaseUtcDoesNotEndABurst() {
    // The match is case-sensitive: the first line passes as ordinary text, the burst runs on to
    // TimeLine1, and "c" is left for the next tick.
    auto form = makeForm({"utc Time  : 10:20:30 05.06.24", "b", TimeLine1, "c"});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"utc Time  : 10:20:30 05.06.24", "b", TimeLine1}));
    QCOMPARE(form->LabelSent->text(), TimeLine1);
}

void TestCorvaineForm::anEmptyLineGoesOutAsCrLf() {
    auto form = makeForm({"", TimeLine1});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    // Written out by hand and not with crlf(), so the lone CR LF that an empty line must give is
    // plain to see.
    QCOMPARE(FPty->readAll(), QByteArray("\r\n") + TimeLine1.toLatin1() + "\r\n");
}

void TestCorvaineForm::stopThenSendStartsAgainAtTheFirstLine() {
    auto form = makeForm({"a", TimeLine1, "b", TimeLine2});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
    click(form->ButtonSend); // Stop
    QVERIFY(!form->sending());
    QVERIFY(!form->core().port().Connected());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
    click(form->ButtonSend); // Send straight away, before any idle tick
    // The first burst left the index at 2, so unless Send itself goes back to the start, this tick
    // would send "b" and TimeLine2.
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
}

void TestCorvaineForm::anIdleTickPutsTheReplayBackToTheFirstLine() {
    auto form = makeForm({"a", TimeLine1, "b", TimeLine2});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    click(form->ButtonSend);
    QCOMPARE(form->replay().lineIndex(), 2);
    form->TimerSecondsTimer();
    QCOMPARE(form->replay().lineIndex(), 0);
    // Also empties the pty, so that the check at the end sees just what the second idle tick sent.
    QVERIFY(FPty->readAll(10).size() > 0); // only the first burst went out
    form->TimerSecondsTimer();
    QVERIFY(FPty->readAll().isEmpty());
}

void TestCorvaineForm::failedStartThenSendReturnsToIdleWithoutAMessage() {
    TCorvaineOptions options;
    options.replayFile = writeCapture(FFolder->path(), {"a", TimeLine1});
    // A path in the test's own folder that does not exist, so the system's reason is known in
    // advance: "No such file or directory".
    options.port = FFolder->filePath(QStringLiteral("no-such-port"));
    options.tickMs = 3600 * 1000;
    auto form = std::make_unique<TFormCorvaine>(options);
    click(form->ButtonSend);
    // The system's reason follows the port's own message.
    QCOMPARE(FMessages,
             QStringList{QStringLiteral("COM Port Error: Unable to open com port on %1. No such file or "
                                        "directory.")
                             .arg(FFolder->filePath(QStringLiteral("no-such-port")))});
    // Failed start: sending wanted, port closed, caption still "Send"; ticks fail silently.
    QVERIFY(form->sending());
    QVERIFY(!form->core().port().Connected());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
    form->TimerSecondsTimer();
    // A tick whose write fails does not move the replay on, so the first line is still the next to
    // go out.
    QCOMPARE(form->replay().lineIndex(), 0);
    QCOMPARE(FMessages.size(), 1);

    // Since sending() is already true, this click counts as a stop although the caption reads
    // "Send". It makes no attempt to open the port, and so no second message appears.
    click(form->ButtonSend);
    QVERIFY(!form->sending());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Send"));
    QCOMPARE(FMessages.size(), 1);

    click(form->ButtonSend); // a second press tries again
    QCOMPARE(FMessages.size(), 2);
}

void TestCorvaineForm::aWriteFailureKeepsTheLineIndexAndTheNextTickSendsThatLine() {
    auto form = makeForm({"a", TimeLine1, "b", TimeLine2});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
    // The port closed on purpose (Com Setup's dialog): every write now fails, silently.
    whenModalShows<TComSetupDialog>([&](TComSetupDialog *dialog) {
        form->TimerSecondsTimer();
        form->TimerSecondsTimer();
        // Two ticks failed and the index still stands at 2. Had they counted as sent, "b" and
        // TimeLine2 would be missing from the wire.
        QCOMPARE(form->replay().lineIndex(), 2);
        dialog->reject();
    });
    click(form->ButtonComSetup);
    QCOMPARE(form->replay().lineIndex(), 2);
    QCOMPARE(form->LabelSent->text(), TimeLine1);
    QVERIFY(FMessages.isEmpty());
    // A port closed for the dialog does not count as lost, although the writes made meanwhile
    // failed just as they would on a lost one.
    QVERIFY(!form->portLost());
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"b", TimeLine2}));
}

void TestCorvaineForm::comSetupThenCancelStores4800BaudAndNoFlowControl() {
    {
        // The inner block ends the object's life before the window is built, so the values are
        // written out by the time the window loads them.
        QSettings stored = storedSettings();
        stored.setValue(QStringLiteral("ComPort/BaudRate"), QStringLiteral("19200"));
        stored.setValue(QStringLiteral("ComPort/FlowControl"), QStringLiteral("Hardware"));
    }
    auto form = makeForm({"a"});
    QCOMPARE(form->core().port().BaudRate(), TBaudRate::br19200);
    QCOMPARE(form->core().port().FlowControl(), TFlowControl::Hardware);
    QString shownBaud, shownFlow;
    whenModalShows<TComSetupDialog>([&](TComSetupDialog *dialog) {
        shownBaud = dialog->ComboBoxBaudRate->currentText();
        shownFlow = dialog->ComboBoxFlowControl->currentText();
        dialog->reject();
    });
    click(form->ButtonComSetup);
    // The window loaded 19200 and Hardware, yet the dialog already shows 4800 and None. The change
    // is made before the dialog opens, which is why Cancel does not bring the old values back,
    // neither in the port nor in the store.
    QCOMPARE(shownBaud, QStringLiteral("4800"));
    QCOMPARE(shownFlow, QStringLiteral("None"));
    QCOMPARE(form->core().port().BaudRate(), TBaudRate::br4800);
    QCOMPARE(form->core().port().FlowControl(), TFlowControl::None);
    QSettings stored = storedSettings();
    stored.beginGroup(QStringLiteral("ComPort"));
    QCOMPARE(stored.value(QStringLiteral("BaudRate")).toString(), QStringLiteral("4800"));
    QCOMPARE(stored.value(QStringLiteral("FlowControl")).toString(), QStringLiteral("None"));
    // The port given for this run is not stored; nothing was stored before.
    QCOMPARE(stored.value(QStringLiteral("Port")).toString(), QString());
    QCOMPARE(form->core().port().Port(), FPty->slavePath());
    QVERIFY(!form->core().port().Connected()); // it was closed before, so it stays closed
    QVERIFY(FMessages.isEmpty());
}

void TestCorvaineForm::comSetupWhileSendingSendsTheMissedLineAfterTheDialog() {
    auto form = makeForm({"a", TimeLine1, "b", TimeLine2});
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
    // Noted inside the dialog and checked after it has closed, when a failure can end the test
    // itself.
    bool portClosedDuringDialog = false;
    whenModalShows<TComSetupDialog>([&](TComSetupDialog *dialog) {
        portClosedDuringDialog = !form->core().port().Connected();
        form->TimerSecondsTimer(); // a tick that falls in the dialog's time
        dialog->reject();
    });
    click(form->ButtonComSetup);
    QVERIFY(portClosedDuringDialog);
    // The port was open before the dialog, so it is opened again afterwards and sending goes on
    // without another click.
    QVERIFY(form->core().port().Connected());
    QVERIFY(form->sending());
    QCOMPARE(form->ButtonSend->text(), QStringLiteral("Stop"));
    QCOMPARE(form->replay().lineIndex(), 2);
    form->TimerSecondsTimer();
    // The tick during the dialog could not write, so its burst goes out one tick late and is not
    // lost.
    QCOMPARE(FPty->readAll(), crlf({"b", TimeLine2}));
}

void TestCorvaineForm::comSetupOkStoresTheChosenSettings() {
    auto form = makeForm({"a"});
    // A second pty gives a port path that differs from the one in the options, so the stored name
    // can only have come from the dialog.
    TPtyPair other;
    QVERIFY(other.isValid());
    whenModalShows<TComSetupDialog>([&](TComSetupDialog *dialog) {
        // The port box is editable and a pty's path need not be in its list, so the text is typed
        // in and not selected.
        dialog->ComboBoxPort->setEditText(other.slavePath());
        dialog->ComboBoxBaudRate->setCurrentText(QStringLiteral("19200"));
        dialog->ComboBoxParity->setCurrentText(QStringLiteral("Even"));
        dialog->accept();
    });
    click(form->ButtonComSetup);
    QCOMPARE(form->core().port().Port(), other.slavePath());
    QCOMPARE(form->core().port().BaudRate(), TBaudRate::br19200);
    QSettings stored = storedSettings();
    stored.beginGroup(QStringLiteral("ComPort"));
    // A port accepted in the dialog is stored, unlike one that was given in the options for a
    // single run.
    QCOMPARE(stored.value(QStringLiteral("Port")).toString(), other.slavePath());
    QCOMPARE(stored.value(QStringLiteral("BaudRate")).toString(), QStringLiteral("19200"));
    QCOMPARE(stored.value(QStringLiteral("Parity")).toString(), QStringLiteral("Even"));
    // Data bits and stop bits were not touched in the dialog; OK stores the whole set, not just
    // what was changed.
    QCOMPARE(stored.value(QStringLiteral("DataBits")).toString(), QStringLiteral("8"));
    QCOMPARE(stored.value(QStringLiteral("StopBits")).toString(), QStringLiteral("1"));
}

void TestCorvaineForm::theFirstRunCreatesTheKeyAndLeavesThePortNameEmpty() {
    // The port is left out of the options on purpose and nothing is stored yet, so the window has
    // no port name from either source.
    TCorvaineOptions options;
    options.replayFile = writeCapture(FFolder->path(), {"a", TimeLine1});
    TFormCorvaine form(options);
    // Building the window is enough to create the settings file; no dialog has to be accepted
    // first.
    QVERIFY(QFile::exists(storedSettings().fileName()));
    QVERIFY(form.core().port().Port().isEmpty());
    QCOMPARE(form.core().port().BaudRate(), TBaudRate::br9600);
    QCOMPARE(form.core().port().DataBits(), TDataBits::db8);
    QCOMPARE(form.core().port().StopBits(), TStopBits::sb1);
    QCOMPARE(form.core().port().Parity(), TParity::None);
    click(form.ButtonSend);
    QCOMPARE(FMessages, QStringList{QStringLiteral("No port chosen: use Com Setup.")});
    QVERIFY(form.sending()); // a failed start, as with any port that does not open
    QCOMPARE(form.ButtonSend->text(), QStringLiteral("Send"));
}

void TestCorvaineForm::storedSettingsAreLoadedAtStart() {
    {
        QSettings stored = storedSettings();
        stored.beginGroup(QStringLiteral("ComPort"));
        stored.setValue(QStringLiteral("Port"), FPty->slavePath());
        stored.setValue(QStringLiteral("BaudRate"), QStringLiteral("4800"));
        stored.setValue(QStringLiteral("StopBits"), QStringLiteral("2"));
        stored.setValue(QStringLiteral("DataBits"), QStringLiteral("7"));
        // Lower case on purpose: a stored name is recognised whatever its case, and "odd" loads as
        // TParity::Odd.
        stored.setValue(QStringLiteral("Parity"), QStringLiteral("odd"));
        stored.setValue(QStringLiteral("FlowControl"), QStringLiteral("None"));
    }
    TCorvaineOptions options;
    options.replayFile = writeCapture(FFolder->path(), {"a", TimeLine1});
    // No port in the options, so the name must come from the store. The burst below then arrives
    // on the pty, which shows that the stored name is used to open the port.
    TFormCorvaine form(options);
    QCOMPARE(form.core().port().Port(), FPty->slavePath());
    QCOMPARE(form.core().port().BaudRate(), TBaudRate::br4800);
    QCOMPARE(form.core().port().StopBits(), TStopBits::sb2);
    QCOMPARE(form.core().port().DataBits(), TDataBits::db7);
    QCOMPARE(form.core().port().Parity(), TParity::Odd);
    click(form.ButtonSend);
    form.TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
}

void TestCorvaineForm::theTimerSendsOneBurstPerTick() {
    auto form = makeForm({"a", TimeLine1, "b", TimeLine2}, 20);
    QVERIFY(FPty->readAll(30).isEmpty()); // idle ticks send nothing
    click(form->ButtonSend);
    const QByteArray expected = crlf({"a", TimeLine1, "b", TimeLine2, "a", TimeLine1});
    QByteArray wire;
    // The bytes come in pieces, so the comma expression adds what has arrived and then tests the
    // size, on each try. Three bursts at 20 ms need about 60 ms; the 5 seconds leave room for a
    // busy machine.
    QTRY_VERIFY_WITH_TIMEOUT((wire += FPty->readAll(0), wire.size() >= expected.size()), 5000);
    // More bursts may have arrived by the time the loop looks, so only the beginning is compared.
    QVERIFY(wire.startsWith(expected));
}

void TestCorvaineForm::closeClosesTheWindowAndThePort() {
    auto form = makeForm({"a", TimeLine1});
    click(form->ButtonSend);
    QVERIFY(form->core().port().Connected());
    // The spy keeps its list after the port it watches is destroyed, so the count can be read
    // after the window is reset. Exactly one close is expected over the click and the destruction
    // together.
    QSignalSpy closed(&form->core().port(), &TComPort::OnAfterClose);
    click(form->ButtonClose);
    QVERIFY(!form->isVisible());
    form.reset(); // no close query: the port closes with the window's components
    QCOMPARE(closed.size(), 1);
}

void TestCorvaineForm::theMemoMarksAndShowsTheLineLastSent() {
    QStringList lines;
    // Gives 600 lines in pairs: even rows hold a time line, odd rows a satellite line.
    for (int s = 0; s < 300; ++s)
        lines << QStringLiteral("UTC Time  : 10:%1:%2 05.06.24")
                     .arg(s / 60, 2, 10, QLatin1Char('0'))
                     .arg(s % 60, 2, 10, QLatin1Char('0'))
              << QStringLiteral("Sat PRN   : %1").arg(s);
    auto form = makeForm(lines);
    QCOMPARE(form->MemoLog->model()->rowCount(), lines.size());
    click(form->ButtonSend);
    for (int tick = 0; tick < 200; ++tick)
        form->TimerSecondsTimer();
    const QModelIndex current = form->MemoLog->currentIndex();
    // The first tick sends row 0 alone, and each later one sends a satellite line and the next
    // time line, so tick n ends on row 2 * (n - 1). For n = 200 that is 398.
    QCOMPARE(current.row(), 398); // the time line that ended the last burst
    QCOMPARE(current.data().toString(), form->LabelSent->text());
    QVERIFY(form->MemoLog->selectionModel()->isSelected(current));
    // With 600 rows the line lies far below the first screenful, so it is in view only if the list
    // has scrolled along.
    QVERIFY(form->MemoLog->viewport()->rect().intersects(form->MemoLog->visualRect(current)));
}

void TestCorvaineForm::theActiveFaultsAndTheStartTimeAreShown() {
    TCorvaineOptions options;
    options.replayFile = writeCapture(FFolder->path(), {"UTC Time  : 10:20:30 05.06.24", "x"});
    options.faults.seed = 42;
    options.faults.dropBurstsPercent = 5;
    options.faults.silenceEveryMinutes = 1;
    options.faults.silenceSeconds = 5;
    options.faults.garbageEvery = 100;
    options.faults.cutLinesPercent = 2.5;
    // Earlier than the capture's one time line, 10:20:30, so a burst at or after it exists and the
    // label has just the faults to show.
    options.replay.startAt = QTime(10, 20, 0);
    TFormCorvaine form(options);
    QCOMPARE(form.LabelReplay->text(),
             QStringLiteral("Faults: drop 5% of bursts, silent 5 s every 1 min, garbage after "
                            "every 100 bursts, cut 2.5% of lines, seed 42"));
    QCOMPARE(form.EditStartAt->text(), QStringLiteral("10:20:00"));

    options.faults = {};
    // Later than the last time line, so no burst qualifies. The label says so, and sending would
    // start at the first line.
    options.replay.startAt = QTime(11, 0, 0);
    TFormCorvaine missed(options);
    QCOMPARE(missed.LabelReplay->text(),
             QStringLiteral("No burst at or after 11:00:00: sending starts at the first line"));
    options.replay.startAt.reset();
    TFormCorvaine plain(options);
    QCOMPARE(plain.LabelReplay->text(), QString());

    QFile f(options.replayFile);
    QVERIFY(f.open(QIODevice::Append));
    // 100000 bytes is more than 64 KB (65536) but less than twice that. Appended as one line after
    // the two already there, it gives a count of 1.
    f.write(QByteArray(100000, 'x') + "\r\n");
    f.close();
    TFormCorvaine cut(options);
    QCOMPARE(cut.LabelReplay->text(), QStringLiteral("Lines longer than 64 KB go out cut: 1"));
}

void TestCorvaineForm::theSpeedRestampAndLoopControlsSetTheReplay() {
    TCorvaineOptions options;
    options.replayFile = writeCapture(FFolder->path(), {"a", TimeLine1});
    options.replay.speed = 10;
    options.replay.restamp = true;
    options.replay.loop = false;
    TFormCorvaine form(options);
    // The interval is one second divided by the speed: 1000 / 10 = 100 ms here, and 1000 / 0.5 =
    // 2000 ms after the change below.
    QCOMPARE(form.core().tickIntervalMs(), 100.0);
    QCOMPARE(form.SpinBoxSpeed->value(), 10.0);
    // The box takes what the command line takes, no more and no less.
    QCOMPARE(form.SpinBoxSpeed->minimum(), Corvaine::MinSpeed);
    QCOMPARE(form.SpinBoxSpeed->maximum(), Corvaine::MaxSpeed);
    QVERIFY(form.CheckBoxRestamp->isChecked());
    QVERIFY(!form.CheckBoxLoop->isChecked());
    form.SpinBoxSpeed->setValue(0.5);
    QCOMPARE(form.core().tickIntervalMs(), 2000.0);
    QCOMPARE(form.replay().options().speed, 0.5);
    // click() toggles, so each box ends opposite to what the options set: restamp goes from on to
    // off, loop from off to on.
    form.CheckBoxRestamp->click();
    QVERIFY(!form.replay().options().restamp);
    form.CheckBoxLoop->click();
    QVERIFY(form.replay().options().loop);
}

void TestCorvaineForm::onceStopsSendingAfterTheLastLine() {
    TCorvaineOptions options;
    options.replayFile = writeCapture(FFolder->path(), {"a", TimeLine1, "b"});
    options.port = FPty->slavePath();
    options.tickMs = 3600 * 1000;
    options.replay.loop = false;
    TFormCorvaine form(options);
    click(form.ButtonSend);
    form.TimerSecondsTimer();
    QVERIFY(form.sending());
    // Sends "b" and reaches the end of the capture without a time line. With loop off, this same
    // tick also stops sending and closes the port, as a press on Stop would, while the label keeps
    // the last line sent.
    form.TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1, "b"}));
    QVERIFY(!form.sending());
    QVERIFY(!form.core().port().Connected());
    QCOMPARE(form.ButtonSend->text(), QStringLiteral("Send"));
    QCOMPARE(form.LabelSent->text(), QStringLiteral("b"));
    click(form.ButtonSend); // Send again: from the first line
    form.TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf({"a", TimeLine1}));
}

void TestCorvaineForm::theStartTimeBoxSetsWhereTheNextSendBegins() {
    const QStringList lines{"UTC Time  : 10:20:30 05.06.24", "a", "UTC Time  : 10:20:31 05.06.24", "b",
                            "UTC Time  : 10:20:32 05.06.24", "c"};
    auto form = makeForm(lines);
    // Types as a user would: selecting everything lets the new text replace the old, and Return is
    // what hands the time to the replay.
    auto enter = [&form](const QString &text) {
        form->EditStartAt->setFocus();
        form->EditStartAt->selectAll();
        QTest::keyClicks(form->EditStartAt, text);
        QTest::keyClick(form->EditStartAt, Qt::Key_Return);
    };
    enter(QStringLiteral("10:20:31"));
    QCOMPARE(form->replay().options().startAt, std::optional<QTime>(QTime(10, 20, 31)));
    click(form->ButtonSend);
    form->TimerSecondsTimer();
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf(lines.mid(2, 3)));

    enter(QStringLiteral("10:20:32")); // while sending: the replay under way goes on
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf(lines.mid(5, 1)));
    click(form->ButtonSend);
    click(form->ButtonSend); // the next start begins there
    form->TimerSecondsTimer();
    QCOMPARE(FPty->readAll(), crlf(lines.mid(4, 1)));

    enter(QStringLiteral("25:00:00")); // no time: nothing changes, the box shows it
    QCOMPARE(form->replay().options().startAt, std::optional<QTime>(QTime(10, 20, 32)));
    QVERIFY(form->EditStartAt->styleSheet().contains(QLatin1String("red")));
    // A valid time that the capture does not reach is accepted, unlike 25:00:00, and the label
    // warns where sending will start.
    enter(QStringLiteral("11:00:00"));
    QCOMPARE(form->LabelReplay->text(),
             QStringLiteral("No burst at or after 11:00:00: sending starts at the first line"));
    form->EditStartAt->clear();
    form->EditStartAt->setFocus();
    // Return in an empty box removes the start time altogether, and the warning goes with it.
    QTest::keyClick(form->EditStartAt, Qt::Key_Return);
    QVERIFY(!form->replay().options().startAt);
    QCOMPARE(form->LabelReplay->text(), QString());
}

// Makes a main() with a QApplication, which widgets need. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCorvaineForm)
#include "tst_CorvaineForm.moc"
