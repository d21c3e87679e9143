// The window's design and its creation handler.
#include "CardwynForm.h"

#include "ComDataPacket.h"
#include "ComLed.h"
#include "ComPort.h"
#include "ComSetupDialog.h"
#include "DesignedFont.h"
#include "DisplayHints.h"
#include "ErrorBox.h"
#include "Shape.h"
#include "Timer.h"
#include "qvxCheckBox.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace Cardwyn {

namespace {
constexpr int ClientWidth = 411;
constexpr int ClientHeight = 236;
// Below the designed controls, full width: the status line and the logging line, each with
// room for two lines, so the longest message is read whole. The window is taller by them.
constexpr int StatusTop = ClientHeight + 2, StatusHeight = 28;
constexpr int LoggingTop = StatusTop + StatusHeight, LoggingHeight = 30;
constexpr int WindowHeight = LoggingTop + LoggingHeight + 2;
constexpr QRect LogIconGeometry(16, LoggingTop + 1, 15, 15);
constexpr int LoggingLeft = 36;
constexpr int RightMargin = 8;
constexpr int BarLeft = 33, BarPitch = 19, BarWidth = 12;
constexpr int DesignedBarTop = 131, DesignedBarHeight = 81;
constexpr int SatLabelTop = 216;

QFont statusFont() {
    QFont font = DesignedFont::fixedPitch(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    return font;
}
} // namespace

TFormMain::TFormMain(TFormOptions options, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      FOptions(std::move(options)) {
    if (!FOptions.setupDialog)
        FOptions.setupDialog = [](TComPort &port, QWidget *parent) {
            return ShowComSetupDialog(port, parent);
        };

    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Velkor TX90M - Signal Monitor & Logger"));
    // The designed size is the first and the least; larger gives long lines their room.
    setMinimumSize(ClientWidth, WindowHeight);
    resize(minimumSize());
    createControls();
    // The check box takes its stored state before the creation handler reads it.
    CheckBoxLogToDisk->Loaded();
    FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::setLabel(QLabel *label, const QString &text) {
    // Received lines are shown as the characters that came in, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize(); // labels size themselves to their text
}

void TFormMain::setSummary(const QString &summary) {
    // The summary's lines are joined by CR; a label breaks lines at LF.
    QString text = summary;
    text.replace(QChar(13), QChar(10));
    setLabel(LabelSummary, text);
}

void TFormMain::fitSummaryFont(QFont font) {
    // The summary's room ends two pixels before the buttons, as the bars stand two pixels
    // clear of their labels. A desktop face wider than the one the layout was drawn with is
    // narrowed there, as little as will do, rather than run under the buttons.
    const int room = ButtonSetup->x() - 2 - LabelSummary->x();
    const QString shown = LabelSummary->text();
    // The widest summary: every slot listed, with signal, good, at a two-digit level.
    setSummary(satelliteSummary(SatSlots, SatSlots, SatSlots * 99, SatSlots, QLatin1Char('.')));
    for (int stretch = QFont::Unstretched; stretch >= QFont::Condensed; stretch -= 3) {
        font.setStretch(stretch);
        LabelSummary->setFont(font);
        if (LabelSummary->sizeHint().width() <= room)
            break;
    }
    setLabel(LabelSummary, shown);
}

void TFormMain::createControls() {
    const QFont courier = statusFont();
    const struct {
        QLabel *TFormMain::*field;
        const char *name;
        int top;
        const char *text;
    } labels[] = {
        {&TFormMain::Label0, "Label0", 8, "UTC Time"},   {&TFormMain::Label1, "Label1", 22, "Position"},
        {&TFormMain::Label2, "Label2", 36, "PDOP"},      {&TFormMain::Label3, "Label3", 50, "Sat PRN"},
        {&TFormMain::Label4, "Label4", 64, "Sat level"}, {&TFormMain::Label5, "Label5", 78, "Fix, Mode"},
    };
    for (const auto &l : labels) {
        QLabel *label = new QLabel(this);
        label->setObjectName(QLatin1String(l.name));
        label->setFont(courier);
        label->move(16, l.top);
        setLabel(label, QLatin1String(l.text));
        this->*l.field = label;
    }

    Edit6 = new QLineEdit(this);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit6->setFont(courier);
    Edit6->setGeometry(16, 99, 383, 18);
    Edit6->setReadOnly(true);
    Edit6->setFrame(false);
    QPalette editPalette = Edit6->palette();
    editPalette.setColor(QPalette::Base, editPalette.color(QPalette::Button));
    Edit6->setPalette(editPalette);

    for (int n = 0; n < SatSlots; ++n) {
        const int left = BarLeft + BarPitch * n;
        const QString number = QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'));
        Shapes[n] = new TShape(this);
        Shapes[n]->setObjectName(QStringLiteral("Shape") + number);
        Shapes[n]->setGeometry(left, DesignedBarTop, BarWidth, DesignedBarHeight);
        LabelSats[n] = new QLabel(this);
        LabelSats[n]->setObjectName(QStringLiteral("LabelSat") + number);
        LabelSats[n]->move(left, SatLabelTop);
        setLabel(LabelSats[n], QStringLiteral("00"));
        Shapes[n]->setToolTip(barToolTip(QStringLiteral("--"), 0));
    }

    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    LabelSummary->move(192, 140);
    setLabel(LabelSummary, QStringLiteral("Summary"));

    ComLedRX = new TComLed(TLedKind::Green, this);
    ComLedRX->setObjectName(QStringLiteral("ComLedRX"));
    ComLedRX->setGeometry(342, 114, 25, 25);
    ComLedWatchdog = new TComLed(TLedKind::Red, this);
    ComLedWatchdog->setObjectName(QStringLiteral("ComLedWatchdog"));
    ComLedWatchdog->setGeometry(374, 114, 25, 25);
    ComLedWatchdog->setToolTip(QStringLiteral("No retries so far!"));

    auto button = [this](const char *name, const char *caption, int top) {
        QPushButton *b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(338, top, 65, 25);
        return b;
    };
    ButtonSetup = button("ButtonSetup", "Setup", 148);
    ButtonSetup->setToolTip(QStringLiteral("Select COM port"));
    ButtonRun = button("ButtonRun", "Run", 177);
    ButtonClose = button("ButtonClose", "Close", 206);

    CheckBoxLogToDisk = new TqvxCheckBox(this);
    CheckBoxLogToDisk->setObjectName(QStringLiteral("CheckBoxLogToDisk"));
    CheckBoxLogToDisk->setText(QStringLiteral("Log to disk"));
    CheckBoxLogToDisk->setGeometry(227, 211, 94, 17);
    CheckBoxLogToDisk->setChecked(true);
    CheckBoxLogToDisk->setNamedAs(QStringLiteral("LogToDisk"));

    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setGeometry(16, StatusTop, ClientWidth - RightMargin - 16, StatusHeight);
    LabelStatus->setTextFormat(Qt::PlainText);
    LabelStatus->setWordWrap(true);
    LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelStatus->hide();

    LabelLogIcon = new QLabel(this);
    LabelLogIcon->setObjectName(QStringLiteral("LabelLogIcon"));
    LabelLogIcon->setGeometry(LogIconGeometry);
    LabelLogging = new QLabel(this);
    LabelLogging->setObjectName(QStringLiteral("LabelLogging"));
    LabelLogging->setGeometry(LoggingLeft, LoggingTop, ClientWidth - RightMargin - LoggingLeft,
                              LoggingHeight);
    LabelLogging->setTextFormat(Qt::PlainText);
    LabelLogging->setWordWrap(true);
    LabelLogging->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelLogging->setAutoFillBackground(true);
    TimerStatus = new QTimer(this);
    TimerStatus->setInterval(1000);
    connect(TimerStatus, &QTimer::timeout, this, [this] {
        showLinkStatus();
        showLoggingLine();
    });

    TimerRun = new TTimer(20, this);
    connect(TimerRun, &TTimer::OnTimer, this, guarded(&TFormMain::TimerRunTimer));
    connect(ButtonRun, &QPushButton::clicked, this, guarded(&TFormMain::ButtonRunClick));
    connect(ButtonSetup, &QPushButton::clicked, this, guarded(&TFormMain::ButtonSetupClick));
    connect(ButtonClose, &QPushButton::clicked, this, guarded(&TFormMain::ButtonCloseClick));
}

void TFormMain::FormCreate() {
    // The desktop's own font, at the 12 pixels the layout was drawn for: the positions are
    // fixed, and a larger desktop size would push text under its neighbours.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    setFont(font);
    fitSummaryFont(font);
    // The stop string, the port settings, the day log, the retry count and the shown fix
    // state are the core's creation steps.
    TMonitorOptions options;
    options.port = FOptions.port;
    options.logFolder = FOptions.logFolder;
    options.logFolderNote = FOptions.logFolderNote;
    options.timings = FOptions.timings;
    FCore = new TMonitorCore(options, this);
    bindCore();
    Edit6->clear();
    if (const auto storeFailure = FCore->storeFailure())
        ErrorBox::show(*storeFailure);
    // Another monitor writes this folder's day logs, or the folder cannot be written: said
    // at once, and shown while it lasts.
    if (FCore->dayLog().failing()) {
        showLogStatus();
        ErrorBox::show(FCore->dayLog().failure());
    }
}

void TFormMain::bindCore() {
    FCore->setLogging(CheckBoxLogToDisk->isChecked());
    connect(CheckBoxLogToDisk, &QCheckBox::toggled, FCore, &TMonitorCore::setLogging);
    connect(FCore, &TMonitorCore::OnLine, this, &TFormMain::CoreLine);
    connect(FCore, &TMonitorCore::OnSatelliteView, this, &TFormMain::UpdateSatelliteDisplay);
    connect(FCore, &TMonitorCore::OnIcon, this, &TFormMain::CoreIcon);
    connect(FCore, &TMonitorCore::OnReceiveLed, ComLedRX, &TComLed::setState);
    connect(FCore, &TMonitorCore::OnWatchdogLed, this, [this](bool on) {
        ComLedWatchdog->setState(on);
        if (on)
            ComLedWatchdog->repaint();
    });
    connect(FCore, &TMonitorCore::OnRunningChange, this, [this](bool running) {
        ButtonRun->setText(running ? QStringLiteral("Stop") : QStringLiteral("Run"));
    });
    connect(FCore, &TMonitorCore::OnRetry, this, &TFormMain::CoreRetry);
    connect(FCore, &TMonitorCore::OnLinkStatus, this, &TFormMain::showLinkStatus);
    connect(FCore, &TMonitorCore::OnLogStatus, this, &TFormMain::showLogStatus);
    connect(FCore, &TMonitorCore::OnLoggingChange, this, &TFormMain::showLoggingLine);
    connect(FCore, &TMonitorCore::OnDayChange, this, [this] {
        FDayLogNotice.clear();
        showLinkStatus();
        showLoggingLine();
    });
    connect(FCore, &TMonitorCore::OnDayLogMovedAside, this, &TFormMain::CoreDayLogMovedAside);
    // A cut line is logged as received; the logging line counts them.
    connect(FCore, &TMonitorCore::OnLineCut, this, &TFormMain::showLoggingLine);
    showLinkStatus();
    showLoggingLine();
    TimerStatus->start();
}

void TFormMain::ErrorBoxGuard(const std::function<void()> &f) {
    ErrorBox::guard(f);
}

void TFormMain::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        ErrorBoxGuard([this] { FormShow(); });
    }
}

} // namespace Cardwyn
