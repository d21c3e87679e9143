#include "CorvaineForm.h"

#include "CaptureModel.h"
#include "ComSetupDialog.h"
#include "DesignedFont.h"
#include "ElidedLabel.h"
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

const QSize DesignedClient(527, 336);
constexpr int MinimumListHeight = 64;
const char *const SentPlaceholder = "Sent strings appear here.";

// Tahoma 8 pt as designed, or a stand-in where it is not installed.
QFont designedFont() {
    QFont font = DesignedFont::sans(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

} // namespace

TFormCorvaine::TFormCorvaine(const TCorvaineOptions &options, QWidget *parent)
    : QWidget(parent), FAnchors(DesignedClient), FCore(new TReplayCore(options, this)) {
    createControls();
    bindCore();
    showReplay();
    showStatus();
}

TFormCorvaine::~TFormCorvaine() {
    // The core closes the port; no signal of it may reach the half-destroyed window.
    FCore->disconnect(this);
}

void TFormCorvaine::createControls() {
    setWindowTitle(QStringLiteral("Velkor Emulator"));
    setFont(designedFont());
    resize(DesignedClient);

    // A list over the capture's lines rather than one text: a day's capture is 600,000 lines.
    MemoLog = new QListView(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setUniformItemSizes(true);
    MemoLog->setSelectionMode(QAbstractItemView::SingleSelection);
    MemoLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FModel = new TCaptureModel(FCore->replay().capture(), this);
    MemoLog->setModel(FModel);
    // Lines of a capture (any text, never read as markup) and messages with the system's
    // reason and a port's whole path: elided in the middle, so the end of a message (what
    // happens next) stays in sight, and whole in the tooltip.
    LabelSent = new TElidedLabel(Qt::ElideMiddle, this);
    LabelSent->setObjectName(QStringLiteral("LabelSent"));
    LabelSent->setText(QString::fromLatin1(SentPlaceholder));
    LabelStatus = new TElidedLabel(Qt::ElideMiddle, this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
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
    EditStartAt->setMaxLength(8);
    EditStartAt->setToolTip(QStringLiteral("Each start of sending begins at the first burst at or after this "
                                           "time (hh:nn:ss); empty: at the first line"));
    EditStartAt->setText(FCore->startAtText());
    LabelSpeed = new QLabel(QStringLiteral("Bursts/s"), this);
    LabelSpeed->setObjectName(QStringLiteral("LabelSpeed"));
    LabelSpeed->adjustSize();
    SpinBoxSpeed = new QDoubleSpinBox(this);
    SpinBoxSpeed->setObjectName(QStringLiteral("SpinBoxSpeed"));
    SpinBoxSpeed->setRange(MinSpeed, MaxSpeed);
    SpinBoxSpeed->setDecimals(SpeedDecimals);
    SpinBoxSpeed->setValue(FCore->replay().options().speed);
    CheckBoxRestamp = new QCheckBox(QStringLiteral("Restamp"), this);
    CheckBoxRestamp->setObjectName(QStringLiteral("CheckBoxRestamp"));
    CheckBoxRestamp->setToolTip(QStringLiteral("Time lines carry the current UTC time as they are sent"));
    CheckBoxRestamp->setChecked(FCore->replay().options().restamp);
    CheckBoxRestamp->adjustSize();
    CheckBoxLoop = new QCheckBox(QStringLiteral("Loop"), this);
    CheckBoxLoop->setObjectName(QStringLiteral("CheckBoxLoop"));
    CheckBoxLoop->setToolTip(QStringLiteral("After the last line start again at the first; else stop"));
    CheckBoxLoop->setChecked(FCore->replay().options().loop);
    CheckBoxLoop->adjustSize();

    const Qt::Edges leftBottom = Qt::LeftEdge | Qt::BottomEdge;
    FAnchors.place(MemoLog, QRect(16, 16, 497, 185),
                   Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    FAnchors.place(LabelStatus, QRect(16, 204, 497, 16), leftBottom | Qt::RightEdge);
    // To the window's right margin: a long message is elided there rather than cut by the edge.
    FAnchors.place(LabelSent, QRect(80, 224, 431, LabelSent->sizeHint().height()),
                   leftBottom | Qt::RightEdge);
    FAnchors.place(LabelStartAt, QRect(QPoint(104, 269), QSize()), leftBottom);
    FAnchors.place(EditStartAt, QRect(136, 264, 64, 25), leftBottom);
    FAnchors.place(LabelReplay, QRect(212, 244, 301, 48), leftBottom | Qt::RightEdge);
    FAnchors.place(ButtonComSetup, QRect(16, 264, 73, 25), leftBottom);
    FAnchors.place(ButtonSend, QRect(16, 303, 73, 25), leftBottom);
    FAnchors.place(LabelSpeed, QRect(QPoint(104, 308), QSize()), leftBottom);
    // The widest number with the style's buttons and frame: on some styles (Windows') the
    // designed 72 pixels leave no room for the number at all. The check boxes make way.
    const int speedWidth = qMax(72, SpinBoxSpeed->sizeHint().width());
    const int makeWay = speedWidth - 72;
    FAnchors.place(SpinBoxSpeed, QRect(156, 303, speedWidth, 25), leftBottom);
    FAnchors.place(CheckBoxRestamp, QRect(QPoint(244 + makeWay, 307), QSize()), leftBottom);
    FAnchors.place(CheckBoxLoop, QRect(QPoint(328 + makeWay, 307), QSize()), leftBottom);
    FAnchors.place(ButtonClose, QRect(446, 303, 73, 25), Qt::RightEdge | Qt::BottomEdge);
    // Narrower, Close would cover the bottom row's left part; lower, the list would vanish.
    const int closeGap = DesignedClient.width() - ButtonClose->geometry().left();
    setMinimumSize(CheckBoxLoop->geometry().right() + 1 + 16 + closeGap,
                   DesignedClient.height() - MemoLog->height() + MinimumListHeight);

    // Every handler a control runs goes through the error box.
    auto guarded = [this](void (TFormCorvaine::*handler)()) {
        return [this, handler] { ErrorBox::guard([this, handler] { (this->*handler)(); }); };
    };
    connect(ButtonSend, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonSendClick));
    connect(ButtonComSetup, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonComSetupClick));
    connect(ButtonClose, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonCloseClick));
    connect(SpinBoxSpeed, &QDoubleSpinBox::valueChanged, this, &TFormCorvaine::SpinBoxSpeedChange);
    connect(CheckBoxRestamp, &QCheckBox::toggled, this, &TFormCorvaine::CheckBoxRestampClick);
    connect(CheckBoxLoop, &QCheckBox::toggled, this, &TFormCorvaine::CheckBoxLoopClick);
    connect(EditStartAt, &QLineEdit::editingFinished, this, &TFormCorvaine::EditStartAtEditingFinished);
}

void TFormCorvaine::bindCore() {
    connect(FCore, &TReplayCore::OnBurst, this, &TFormCorvaine::showBurst);
    connect(FCore, &TReplayCore::OnPortLost, this, [this](const QString &reason) {
        showSent(FCore->troubleText(reason));
        showStatus();
    });
    connect(FCore, &TReplayCore::OnRetryFailed, this,
            [this](const QString &reason, int) { showSent(FCore->troubleText(reason)); });
    connect(FCore, &TReplayCore::OnPortBack, this, [this](const QString &port) {
        showSent(TReplayCore::portBackText(port));
        // Sending now: also after a Send whose open failed and was retried.
        ButtonSend->setText(QStringLiteral("Stop"));
        showStatus();
    });
    connect(FCore, &TReplayCore::OnCaptureChanged, this, [this](const QString &message) {
        FModel->reset();
        showSent(message);
    });
    connect(FCore, &TReplayCore::OnStopped, this, [this](const QString &reason) {
        Q_UNUSED(reason); // the label keeps the last line sent
        ButtonSend->setText(QStringLiteral("Send"));
        showStatus();
    });
    connect(FCore, &TReplayCore::OnReplayChange, this, &TFormCorvaine::showReplay);
}

void TFormCorvaine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FAnchors.apply(size());
}

void TFormCorvaine::showReplay() {
    LabelReplay->setText(FCore->replayNotes().join(QStringLiteral("; ")));
    LabelReplay->setToolTip(LabelReplay->text());
}

void TFormCorvaine::showStatus() {
    LabelStatus->setText(FCore->statusText());
}

void TFormCorvaine::showSent(const QString &text) {
    LabelSent->setText(text);
}

void TFormCorvaine::ButtonSendClick() {
    const bool wasLost = FCore->portLost();
    // The caption reads "Stop" only once the port is open: a failed start leaves "Send".
    ButtonSend->setText(QStringLiteral("Send"));
    const auto update = qScopeGuard([this, wasLost] {
        if (wasLost && !FCore->portLost())
            showSent(FLastShown.isEmpty() ? QString::fromLatin1(SentPlaceholder) : FLastShown);
        showStatus();
    });
    FCore->ButtonSendClick();
    if (FCore->sending())
        ButtonSend->setText(QStringLiteral("Stop"));
}

void TFormCorvaine::ButtonComSetupClick() {
    FCore->setup([this](TComPort &port) { return ShowComSetupDialog(port, this); });
    showStatus();
}

void TFormCorvaine::ButtonCloseClick() {
    close();
}

void TFormCorvaine::showBurst(const TBurst &burst) {
    showStatus();
    if (!burst.shownLine)
        return;
    FLastShown = *burst.shownLine;
    showSent(FLastShown);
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
    // Not a time: the start stays as it was, and the box says what it wants.
    const bool taken = FCore->setStartAtText(EditStartAt->text());
    EditStartAt->setStyleSheet(taken ? QString() : QStringLiteral("color: red"));
}

} // namespace Corvaine
