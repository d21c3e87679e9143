/*
 * Shows a replay in a window and passes the user's input on to the replay core, which does the
 * sending. Control handlers call FCore; its signals come back through the connections made in
 * bindCore and refresh the labels, the list and the Send button's caption. The list reads its rows
 * from the core's own capture through FModel. FLastShown keeps the last line sent, so that it can
 * return to the label after a message about the port has taken its place.
 */
#include "CorvaineForm.h"

#include "CaptureModel.h"
#include "ComSetupDialog.h"
#include "ErrorBox.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <QScopeGuard>

namespace Corvaine {

namespace {

// The client size for which the rectangles in createControls are given. FAnchors starts from the
// same size, so a change here means going over those rectangles as well.
const QSize DesignedClient(527, 336);
const char *const SentPlaceholder = "Sent strings appear here.";

} // namespace

TFormCorvaine::TFormCorvaine(const TCorvaineOptions &options, QWidget *parent)
    : QWidget(parent), FAnchors(DesignedClient), FCore(new TReplayCore(options, this)) {
    // The order matters: the list's model refers to the capture inside FCore, which the
    // initialisers have already made; the handlers connected in bindCore write to the controls;
    // and the two show calls need both.
    createControls(options);
    bindCore();
    showReplay();
    showStatus();
}

// FCore is a child object, which the base class deletes only after this class's own members, such
// as FLastShown, are gone. A handler run at that moment would use them.
TFormCorvaine::~TFormCorvaine() {
    // The core closes the port; no signal of it may reach the half-destroyed window.
    FCore->disconnect(this);
}

void TFormCorvaine::createControls(const TCorvaineOptions &options) {
    setWindowTitle(QStringLiteral("Velkor Emulator"));
    // Set before the controls exist: they inherit the font, and the adjustSize() calls below
    // measure their texts in it.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(DesignedClient);

    // A list over the capture's lines rather than one text: a day's capture is 600,000 lines.
    MemoLog = new QListView(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    // Lets the view measure one row and take the others to be alike. Otherwise laying out the list
    // would ask for the text of row after row, each a read from the file.
    MemoLog->setUniformItemSizes(true);
    MemoLog->setSelectionMode(QAbstractItemView::SingleSelection);
    MemoLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The model keeps a reference to the core's capture, not a copy, and does not notice a change
    // by itself; OnCaptureChanged has to reset it.
    FModel = new TCaptureModel(FCore->replay().capture(), this);
    MemoLog->setModel(FModel);
    LabelSent = new QLabel(QString::fromLatin1(SentPlaceholder), this);
    LabelSent->setObjectName(QStringLiteral("LabelSent"));
    // It shows lines of a capture, which is any text: never read them as markup.
    LabelSent->setTextFormat(Qt::PlainText);
    LabelSent->adjustSize();
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setTextFormat(Qt::PlainText);
    LabelReplay = new QLabel(this);
    LabelReplay->setObjectName(QStringLiteral("LabelReplay"));
    LabelReplay->setTextFormat(Qt::PlainText);
    LabelReplay->setWordWrap(true);
    LabelReplay->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ButtonComSetup = new QPushButton(QStringLiteral("Com Setup"), this);
    ButtonComSetup->setObjectName(QStringLiteral("ButtonComSetup"));
    ButtonSend = new QPushButton(QStringLiteral("Send"), this);
    ButtonSend->setObjectName(QStringLiteral("ButtonSend"));
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    LabelStartAt = new QLabel(QStringLiteral("From"), this);
    LabelStartAt->setObjectName(QStringLiteral("LabelStartAt"));
    LabelStartAt->adjustSize();
    EditStartAt = new QLineEdit(this);
    EditStartAt->setObjectName(QStringLiteral("EditStartAt"));
    EditStartAt->setPlaceholderText(QStringLiteral("hh:nn:ss"));
    // Exactly the length of "hh:nn:ss".
    EditStartAt->setMaxLength(8);
    EditStartAt->setToolTip(QStringLiteral("Each start of sending begins at the first burst at or after this "
                                           "time (hh:nn:ss); empty: at the first line"));
    // Capital HH gives the 24-hour clock, so the text put in here is in the form that
    // parseTimeOfDay reads back when the user leaves the box.
    if (options.replay.startAt)
        EditStartAt->setText(options.replay.startAt->toString(QStringLiteral("HH:mm:ss")));
    LabelSpeed = new QLabel(QStringLiteral("Bursts/s"), this);
    LabelSpeed->setObjectName(QStringLiteral("LabelSpeed"));
    LabelSpeed->adjustSize();
    SpinBoxSpeed = new QDoubleSpinBox(this);
    SpinBoxSpeed->setObjectName(QStringLiteral("SpinBoxSpeed"));
    // The range has to come before the value. A new spin box ends at 99.99, so a speed of 500 set
    // first would be cut to that.
    SpinBoxSpeed->setRange(0.01, 1000);
    SpinBoxSpeed->setDecimals(2);
    SpinBoxSpeed->setValue(options.replay.speed);
    CheckBoxRestamp = new QCheckBox(QStringLiteral("Restamp"), this);
    CheckBoxRestamp->setObjectName(QStringLiteral("CheckBoxRestamp"));
    CheckBoxRestamp->setToolTip(QStringLiteral("Time lines carry the current UTC time as they are sent"));
    CheckBoxRestamp->setChecked(options.replay.restamp);
    CheckBoxRestamp->adjustSize();
    CheckBoxLoop = new QCheckBox(QStringLiteral("Loop"), this);
    CheckBoxLoop->setObjectName(QStringLiteral("CheckBoxLoop"));
    CheckBoxLoop->setToolTip(QStringLiteral("After the last line start again at the first; else stop"));
    CheckBoxLoop->setChecked(options.replay.loop);
    CheckBoxLoop->adjustSize();

    const Qt::Edges leftBottom = Qt::LeftEdge | Qt::BottomEdge;
    FAnchors.place(MemoLog, QRect(16, 16, 497, 185),
                   Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    FAnchors.place(LabelStatus, QRect(16, 204, 497, 16), leftBottom | Qt::RightEdge);
    // QSize() names no size: the controls placed this way took theirs from adjustSize() above, so
    // their width follows the text and font.
    FAnchors.place(LabelSent, QRect(QPoint(80, 224), QSize()), leftBottom);
    FAnchors.place(LabelStartAt, QRect(QPoint(104, 269), QSize()), leftBottom);
    FAnchors.place(EditStartAt, QRect(136, 264, 64, 25), leftBottom);
    FAnchors.place(LabelReplay, QRect(212, 244, 301, 48), leftBottom | Qt::RightEdge);
    FAnchors.place(ButtonComSetup, QRect(16, 264, 73, 25), leftBottom);
    FAnchors.place(ButtonSend, QRect(16, 303, 73, 25), leftBottom);
    FAnchors.place(LabelSpeed, QRect(QPoint(104, 308), QSize()), leftBottom);
    FAnchors.place(SpinBoxSpeed, QRect(156, 303, 72, 25), leftBottom);
    FAnchors.place(CheckBoxRestamp, QRect(QPoint(244, 307), QSize()), leftBottom);
    FAnchors.place(CheckBoxLoop, QRect(QPoint(328, 307), QSize()), leftBottom);
    FAnchors.place(ButtonClose, QRect(446, 303, 73, 25), Qt::RightEdge | Qt::BottomEdge);

    // Every handler a control runs goes through the error box.
    auto guarded = [this](void (TFormCorvaine::*handler)()) {
        // The handler is captured by value, because the parameter of the outer lambda is long gone
        // when a click arrives.
        return [this, handler] { ErrorBox::guard([this, handler] { (this->*handler)(); }); };
    };
    connect(ButtonSend, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonSendClick));
    connect(ButtonComSetup, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonComSetupClick));
    connect(ButtonClose, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonCloseClick));
    // These connections come after the starting values were set, so filling in the controls sends
    // no change back to the core, which got the same options when it was made.
    connect(SpinBoxSpeed, &QDoubleSpinBox::valueChanged, this, &TFormCorvaine::SpinBoxSpeedChange);
    connect(CheckBoxRestamp, &QCheckBox::toggled, this, &TFormCorvaine::CheckBoxRestampClick);
    connect(CheckBoxLoop, &QCheckBox::toggled, this, &TFormCorvaine::CheckBoxLoopClick);
    connect(EditStartAt, &QLineEdit::editingFinished, this, &TFormCorvaine::EditStartAtEditingFinished);
}

void TFormCorvaine::bindCore() {
    connect(FCore, &TReplayCore::OnBurst, this, &TFormCorvaine::showBurst);
    connect(FCore, &TReplayCore::OnPortLost, this, [this](const QString &reason) {
        showSent(TReplayCore::portLostText(reason));
        showStatus();
    });
    // The reason may differ from the one given at the loss, so the text is written anew at each
    // failed attempt.
    connect(FCore, &TReplayCore::OnRetryFailed, this,
            [this](const QString &reason, int) { showSent(TReplayCore::portLostText(reason)); });
    connect(FCore, &TReplayCore::OnPortBack, this, [this] {
        showSent(QStringLiteral("Port back: sending goes on with the next burst"));
        showStatus();
    });
    // Until the reset the view would go on with the row count of the earlier capture.
    connect(FCore, &TReplayCore::OnCaptureChanged, this, [this](const QString &message) {
        FModel->reset();
        showSent(message);
    });
    // ButtonSendClick is the only other place that sets the caption, so without this a stop that
    // no press caused would leave "Stop" on the button.
    connect(FCore, &TReplayCore::OnStopped, this, [this](const QString &reason) {
        Q_UNUSED(reason); // the label keeps the last line sent
        ButtonSend->setText(QStringLiteral("Send"));
        showStatus();
    });
    connect(FCore, &TReplayCore::OnReplayChange, this, &TFormCorvaine::showReplay);
}

// Qt also delivers a resize event before a widget is first shown, so the anchored layout is
// applied even if the user never changes the window's size.
void TFormCorvaine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FAnchors.apply(size());
}

// Collects only what is out of the ordinary, joined by "; ". With two cut lines and no faults the
// label reads "Lines longer than 64 KB, cut: 2"; with nothing to tell, label and tooltip are both
// empty.
void TFormCorvaine::showReplay() {
    QStringList parts;
    const TLineReplay &replay = FCore->replay();
    const auto &startAt = replay.options().startAt;
    if (startAt && replay.startAtMissed())
        parts << QStringLiteral("No burst at or after %1: sending starts at the first line")
                     .arg(startAt->toString(QStringLiteral("HH:mm:ss")));
    if (const qsizetype cut = replay.capture().longLines())
        parts << QStringLiteral("Lines longer than 64 KB, cut: %1").arg(cut);
    const QString faults = replay.faults().describe();
    if (!faults.isEmpty())
        parts << QStringLiteral("Faults: %1").arg(faults);
    LabelReplay->setText(parts.join(QStringLiteral("; ")));
    // The label has a fixed height in the layout, so the tooltip holds the full text when it does
    // not fit.
    LabelReplay->setToolTip(LabelReplay->text());
}

void TFormCorvaine::showStatus() {
    LabelStatus->setText(FCore->statusText());
}

void TFormCorvaine::showSent(const QString &text) {
    LabelSent->setText(text);
    // The label was placed without a size of its own, so it has to be measured again for each
    // text, or a longer one would be clipped to the width of the one before.
    LabelSent->adjustSize();
}

void TFormCorvaine::ButtonSendClick() {
    // Read before the core acts, since the press may change it; the guard below compares the two
    // states.
    const bool wasLost = FCore->portLost();
    // The caption reads "Stop" only once the port is open: a failed start leaves "Send".
    ButtonSend->setText(QStringLiteral("Send"));
    // Runs on every way out, also when the core's call throws and the error box takes over, so the
    // status line is never left stale. If the port was lost and no longer is, the loss message
    // gives way to the last line sent, or to the placeholder when none was sent yet.
    const auto update = qScopeGuard([this, wasLost] {
        if (wasLost && !FCore->portLost())
            showSent(FLastShown.isEmpty() ? QString::fromLatin1(SentPlaceholder) : FLastShown);
        showStatus();
    });
    FCore->ButtonSendClick();
    // Reached only when the core's call returned normally. A press that ended the sending leaves
    // the "Send" set above.
    if (FCore->sending())
        ButtonSend->setText(QStringLiteral("Stop"));
}

void TFormCorvaine::ButtonComSetupClick() {
    // The core hands its port to the dialog and gets the dialog's answer back through this
    // function. The status is written afterwards, as the port's settings may have changed.
    FCore->setup([this](TComPort &port) { return ShowComSetupDialog(port, this); });
    showStatus();
}

void TFormCorvaine::ButtonCloseClick() {
    close();
}

void TFormCorvaine::showBurst(const TBurst &burst) {
    showStatus();
    // A burst need not carry a line to show; the label and the list then stay at the one before,
    // and only the status is renewed.
    if (!burst.shownLine)
        return;
    FLastShown = *burst.shownLine;
    showSent(FLastShown);
    // A negative row leaves the list's current row alone, while the label already shows the line.
    if (const int shown = FModel->rowOf(burst.shownIndex); shown >= 0) {
        const QModelIndex row = FModel->index(shown);
        MemoLog->setCurrentIndex(row);
        MemoLog->scrollTo(row);
    }
}

void TFormCorvaine::SpinBoxSpeedChange(double speed) {
    FCore->setSpeed(speed);
}

void TFormCorvaine::CheckBoxRestampClick(bool checked) {
    FCore->setRestamp(checked);
}

void TFormCorvaine::CheckBoxLoopClick(bool checked) {
    FCore->setLoop(checked);
}

void TFormCorvaine::EditStartAtEditingFinished() {
    const QString text = EditStartAt->text().trimmed();
    const auto time = parseTimeOfDay(text);
    // "25:00:00" is no time of day and stops here. An empty box passes: time holds no value then,
    // and handing that on clears the starting time.
    if (!text.isEmpty() && !time) {
        // Not a time: the start stays as it was, and the box says what it wants.
        EditStartAt->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    // Takes away the red of an earlier wrong entry.
    EditStartAt->setStyleSheet(QString());
    FCore->setStartAt(time);
}

} // namespace Corvaine
