#include "CorvaineForm.h"

#include "ComPort.h"
#include "ComSetupDialog.h"
#include "ErrorBox.h"
#include "Timer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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

} // namespace

TFormCorvaine::TFormCorvaine(const TCorvaineOptions &options, QWidget *parent)
    : QWidget(parent), FAnchors(DesignedClient) {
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

    MemoLog = new QPlainTextEdit(QStringLiteral("MemoLog"), this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    LabelSent = new QLabel(QStringLiteral("Sent strings appear here."), this);
    LabelSent->setObjectName(QStringLiteral("LabelSent"));
    // It shows lines of a capture, which is any text: never read them as markup.
    LabelSent->setTextFormat(Qt::PlainText);
    LabelSent->adjustSize();
    ButtonComSetup = new QPushButton(QStringLiteral("Com Setup"), this);
    ButtonComSetup->setObjectName(QStringLiteral("ButtonComSetup"));
    ButtonSend = new QPushButton(QStringLiteral("Send"), this);
    ButtonSend->setObjectName(QStringLiteral("ButtonSend"));
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));

    FAnchors.place(MemoLog, QRect(16, 16, 497, 185),
                   Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    FAnchors.place(LabelSent, QRect(QPoint(80, 224), QSize()), Qt::LeftEdge | Qt::BottomEdge);
    FAnchors.place(ButtonComSetup, QRect(16, 264, 73, 25), Qt::LeftEdge | Qt::BottomEdge);
    FAnchors.place(ButtonSend, QRect(16, 303, 73, 25), Qt::LeftEdge | Qt::BottomEdge);
    FAnchors.place(ButtonClose, QRect(446, 303, 73, 25), Qt::RightEdge | Qt::BottomEdge);

    ComPort = new TComPort(QString::fromLatin1(DesignedPort), this);
    ComPort->setBaudRate(TBaudRate::br9600);
    ComPort->setDataBits(TDataBits::db8);
    ComPort->setStopBits(TStopBits::sb1);
    ComPort->setParity(TParity::None);
    ComPort->setFlowControl(TFlowControl::None);
    ComPort->setDTR(false);

    TimerSeconds = new TTimer(options.tickMs, this);

    // Every handler a control runs goes through the error box.
    auto guarded = [this](void (TFormCorvaine::*handler)()) {
        return [this, handler] { ErrorBox::guard([this, handler] { (this->*handler)(); }); };
    };
    connect(ButtonSend, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonSendClick));
    connect(ButtonComSetup, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonComSetupClick));
    connect(ButtonClose, &QPushButton::clicked, this, guarded(&TFormCorvaine::ButtonCloseClick));
    connect(TimerSeconds, &TTimer::OnTimer, this, guarded(&TFormCorvaine::TimerSecondsTimer));
}

void TFormCorvaine::FormCreate(const TCorvaineOptions &options) {
    FReplay.load(options.replayFile);
    MemoLog->setPlainText(FReplay.lines().join(QLatin1Char('\n')));
    try {
        ComPort->LoadSettings(settingsPath());
    } catch (const std::exception &) {
        // Unreadable settings: what was read stays applied, the rest keeps its designed value.
    }
    // A port named on the command line serves this run only.
    if (options.port)
        ComPort->setPort(*options.port);
    TimerSeconds->setEnabled(true);
}

void TFormCorvaine::FormDestroy() {
    TimerSeconds->setEnabled(false);
    ComPort->Close();
}

void TFormCorvaine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FAnchors.apply(size());
}

void TFormCorvaine::ButtonSendClick() {
    const bool wasSending = FSending;
    FSending = !FSending;
    if (wasSending) {
        ComPort->Close();
        ButtonSend->setText(QStringLiteral("Send"));
    } else {
        FReplay.restart();
        // A failed open leaves the caption "Send" while sending is wanted: the next press
        // returns to idle without a message.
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
    ShowComSetupDialog(*ComPort, this);
    ComPort->StoreSettings(settingsPath());
    if (wasOpen)
        ComPort->Open();
}

void TFormCorvaine::ButtonCloseClick() {
    close();
}

void TFormCorvaine::TimerSecondsTimer() {
    if (!FSending) {
        FReplay.restart();
        return;
    }
    const auto shown = FReplay.sendBurst([this](const QByteArray &bytes) { ComPort->Write(bytes); });
    if (shown) {
        LabelSent->setText(*shown);
        LabelSent->adjustSize();
    }
}

} // namespace Corvaine
