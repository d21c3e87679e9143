#include "CorvaineForm.h"

#include "CaptureModel.h"
#include "ComPort.h"
#include "ComSetupDialog.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "Timer.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>

#include <cmath>

namespace Corvaine {

namespace {

const QSize DesignedClient(527, 336);

#ifdef Q_OS_WIN
const char *const DesignedPort = "COM1";
#else
const char *const DesignedPort = "/dev/ttyS0";
#endif

QString settingsPath() {
    return QString::fromLatin1(SettingsPath);
}

// The port's own errors begin with this; the label has room for the reason only.
QString reasonOf(QString message) {
    const QLatin1String prefix("COM Port Error: ");
    if (message.startsWith(prefix))
        message.remove(0, prefix.size());
    return message;
}

} // namespace

TFormCorvaine::TFormCorvaine(const TCorvaineOptions &options, QWidget *parent)
    : QWidget(parent), FAnchors(DesignedClient), FRetry(options.retryFirstMs, options.retryMaxMs),
      FSecondMs(options.tickMs) {
    createControls(options);
    FormCreate(options);
}

TFormCorvaine::~TFormCorvaine() {
    FormDestroy();
}

void TFormCorvaine::createControls(const TCorvaineOptions &options) {
    setWindowTitle(QStringLiteral("Velkor Emulator"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(DesignedClient);

    // A list over the capture's lines rather than one text: a day's capture is 600,000 lines.
    MemoLog = new QListView(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setUniformItemSizes(true);
    MemoLog->setSelectionMode(QAbstractItemView::SingleSelection);
    MemoLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FModel = new TCaptureModel(FReplay.capture(), this);
    MemoLog->setModel(FModel);
    LabelSent = new QLabel(QStringLiteral("Sent strings appear here."), this);
    LabelSent->setObjectName(QStringLiteral("LabelSent"));
    // It shows lines of a capture, which is any text: never read them as markup.
    LabelSent->setTextFormat(Qt::PlainText);
    LabelSent->adjustSize();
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
    if (options.replay.startAt)
        EditStartAt->setText(options.replay.startAt->toString(QStringLiteral("HH:mm:ss")));
    LabelSpeed = new QLabel(QStringLiteral("Bursts/s"), this);
    LabelSpeed->setObjectName(QStringLiteral("LabelSpeed"));
    LabelSpeed->adjustSize();
    SpinBoxSpeed = new QDoubleSpinBox(this);
    SpinBoxSpeed->setObjectName(QStringLiteral("SpinBoxSpeed"));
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

    ComPort = new TComPort(QString::fromLatin1(DesignedPort), this);
    ComPort->setBaudRate(TBaudRate::br9600);
    ComPort->setDataBits(TDataBits::db8);
    ComPort->setStopBits(TStopBits::sb1);
    ComPort->setParity(TParity::None);
    ComPort->setFlowControl(TFlowControl::None);
    ComPort->setDTR(false);

    TimerSeconds = new TTimer(tickInterval(options.replay.speed), this);
    TimerRetry = new TTimer(options.retryFirstMs, this);

    // Every handler a control runs goes through the error box.
    auto guarded = [this](void (TFormCorvaine::*handler)()) {
        return [this, handler] { ErrorBox::guard([this, handler] { (this->*handler)(); }); };
    };
    connect(ButtonSend, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonSendClick));
    connect(ButtonComSetup, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonComSetupClick));
    connect(ButtonClose, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonCloseClick));
    connect(TimerSeconds, &TTimer::OnTimer, this, guarded(&TFormCorvaine::TimerSecondsTimer));
    connect(TimerRetry, &TTimer::OnTimer, this, guarded(&TFormCorvaine::TimerRetryTimer));
    connect(ComPort, &TComPort::OnAfterClose, this, guarded(&TFormCorvaine::ComPortAfterClose));
    connect(SpinBoxSpeed, &QDoubleSpinBox::valueChanged, this, &TFormCorvaine::SpinBoxSpeedChange);
    connect(CheckBoxRestamp, &QCheckBox::toggled, this, &TFormCorvaine::CheckBoxRestampClick);
    connect(CheckBoxLoop, &QCheckBox::toggled, this, &TFormCorvaine::CheckBoxLoopClick);
    connect(EditStartAt, &QLineEdit::editingFinished, this, &TFormCorvaine::EditStartAtEditingFinished);
}

void TFormCorvaine::FormCreate(const TCorvaineOptions &options) {
    FReplay.setOptions(options.replay);
    FReplay.setFaults(options.faults);
    FReplay.load(options.replayFile);
    FModel->reset();
    showReplay();
    try {
        ComPort->LoadSettings(settingsPath());
    } catch (const std::exception &) {
        // Unreadable settings: what was read stays applied, the rest keeps its designed value.
    }
    FStoredPort = ComPort->Port();
    if (options.port) {
        FRunOnlyPort = *options.port;
        ComPort->setPort(*options.port);
    }
    TimerSeconds->setEnabled(true);
}

void TFormCorvaine::FormDestroy() {
    TimerSeconds->setEnabled(false);
    TimerRetry->setEnabled(false);
    ComPort->disconnect(this);
    ComPort->Close();
}

void TFormCorvaine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FAnchors.apply(size());
}

int TFormCorvaine::tickInterval(double speed) const {
    return qMax(1, static_cast<int>(std::lround(FSecondMs / qMax(speed, 0.01))));
}

void TFormCorvaine::showReplay() {
    QStringList parts;
    const auto &startAt = FReplay.options().startAt;
    if (startAt && FReplay.startAtMissed())
        parts << QStringLiteral("No burst at or after %1: sending starts at the first line")
                     .arg(startAt->toString(QStringLiteral("HH:mm:ss")));
    if (const qsizetype cut = FReplay.capture().longLines())
        parts << QStringLiteral("Lines longer than 64 KB, cut: %1").arg(cut);
    const QString faults = FReplay.faults().describe();
    if (!faults.isEmpty())
        parts << QStringLiteral("Faults: %1").arg(faults);
    LabelReplay->setText(parts.join(QStringLiteral("; ")));
    LabelReplay->setToolTip(LabelReplay->text());
}

void TFormCorvaine::ButtonSendClick() {
    const bool wasSending = FSending;
    FSending = !FSending;
    stopRetrying();
    if (wasSending) {
        ComPort->Close();
        ButtonSend->setText(QStringLiteral("Send"));
    } else {
        FReplay.restart();
        // A failed open leaves the caption "Send" while sending is wanted: the next press
        // returns to idle without a message.
        if (ComPort->Port().trimmed().isEmpty())
            throw EError(QStringLiteral("No port chosen: use Com Setup"));
        ComPort->Open();
        ButtonSend->setText(QStringLiteral("Stop"));
    }
}

void TFormCorvaine::ButtonComSetupClick() {
    const bool wasOpen = ComPort->Connected();
    ComPort->Close();
    // The receiver's own rate, whatever was stored.
    ComPort->setFlowControl(TFlowControl::None);
    ComPort->setBaudRate(TBaudRate::br4800);
    FInSetup = true;
    const auto setupDone = qScopeGuard([this] { FInSetup = false; });
    // A port chosen here other than the run's own is the user's choice, stored as such.
    if (ShowComSetupDialog(*ComPort, this) && FRunOnlyPort && ComPort->Port() != *FRunOnlyPort)
        FRunOnlyPort.reset();
    storeSettings();
    if (wasOpen)
        ComPort->Open();
}

void TFormCorvaine::storeSettings() {
    if (!FRunOnlyPort) {
        ComPort->StoreSettings(settingsPath());
        FStoredPort = ComPort->Port();
        return;
    }
    // The run's port is not stored: the stored port stays, the other settings are stored.
    const QString runPort = ComPort->Port();
    ComPort->setPort(FStoredPort);
    const auto restore = qScopeGuard([this, runPort] { ComPort->setPort(runPort); });
    ComPort->StoreSettings(settingsPath());
}

void TFormCorvaine::ButtonCloseClick() {
    close();
}

void TFormCorvaine::TimerSecondsTimer() {
    if (!FSending) {
        FReplay.restart();
        return;
    }
    // While a lost port is being reopened the next burst waits for it.
    if (FPortLost)
        return;
    const bool wasOpen = ComPort->Connected();
    const TBurst burst = FReplay.sendBurst([this](const QByteArray &bytes) { ComPort->Write(bytes); });
    showBurst(burst);
    // A port closed on purpose (Com Setup, a failed start) fails its ticks silently; one
    // that fails while open has gone away.
    if (burst.outcome == TBurst::Failed && wasOpen)
        handlePortLoss(reasonOf(burst.error));
    if (burst.ended) {
        FSending = false;
        stopRetrying();
        ComPort->Close();
        ButtonSend->setText(QStringLiteral("Send"));
    }
}

void TFormCorvaine::showBurst(const TBurst &burst) {
    if (!burst.shownLine)
        return;
    FLastShown = *burst.shownLine;
    LabelSent->setText(FLastShown);
    LabelSent->adjustSize();
    if (burst.shownIndex >= 0 && burst.shownIndex < FModel->rowCount()) {
        const QModelIndex row = FModel->index(static_cast<int>(burst.shownIndex));
        MemoLog->setCurrentIndex(row);
        MemoLog->scrollTo(row);
    }
}

void TFormCorvaine::handlePortLoss(const QString &reason) {
    FPortLost = true;
    ComPort->Close();
    showPortLost(reason);
    FRetry.reset();
    TimerRetry->setInterval(FRetry.next());
    TimerRetry->setEnabled(true);
}

void TFormCorvaine::showPortLost(const QString &reason) {
    LabelSent->setText(QStringLiteral("Port lost: %1 \u2014 retrying").arg(reason));
    LabelSent->adjustSize();
}

void TFormCorvaine::stopRetrying() {
    TimerRetry->setEnabled(false);
    if (FPortLost) {
        FPortLost = false;
        LabelSent->setText(FLastShown.isEmpty() ? QStringLiteral("Sent strings appear here.") : FLastShown);
        LabelSent->adjustSize();
    }
}

void TFormCorvaine::TimerRetryTimer() {
    TimerRetry->setEnabled(false);
    if (!FSending || !FPortLost)
        return;
    if (!FInSetup) {
        try {
            ComPort->Open();
            FPortLost = false;
            LabelSent->setText(QStringLiteral("Port back: sending goes on with the next burst"));
            LabelSent->adjustSize();
            return;
        } catch (const EError &e) {
            showPortLost(reasonOf(e.message()));
        }
    }
    TimerRetry->setInterval(FRetry.next());
    TimerRetry->setEnabled(true);
}

void TFormCorvaine::ComPortAfterClose() {
    // The device went away by itself (unplugged, the far end of a virtual cable closed).
    if (ComPort->Lost() && FSending && !FPortLost)
        handlePortLoss(QStringLiteral("%1 went away").arg(ComPort->Port()));
}

void TFormCorvaine::SpinBoxSpeedChange(double speed) {
    TReplayOptions options = FReplay.options();
    options.speed = speed;
    FReplay.setOptions(options);
    TimerSeconds->setInterval(tickInterval(speed));
}

void TFormCorvaine::CheckBoxRestampClick(bool checked) {
    TReplayOptions options = FReplay.options();
    options.restamp = checked;
    FReplay.setOptions(options);
}

void TFormCorvaine::CheckBoxLoopClick(bool checked) {
    TReplayOptions options = FReplay.options();
    options.loop = checked;
    FReplay.setOptions(options);
}

void TFormCorvaine::EditStartAtEditingFinished() {
    const QString text = EditStartAt->text().trimmed();
    const auto time = parseTimeOfDay(text);
    if (!text.isEmpty() && !time) {
        // Not a time: the start stays as it was, and the box says what it wants.
        EditStartAt->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    EditStartAt->setStyleSheet(QString());
    TReplayOptions options = FReplay.options();
    options.startAt = time;
    FReplay.setOptions(options);
    showReplay();
}

} // namespace Corvaine
