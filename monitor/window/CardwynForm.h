#pragma once
// The monitor's main window: the latest line of each kind, eight satellite bars with a
// summary, the fix state as the application's icon, the receive and watchdog LEDs, and the
// Run / Setup / Close buttons. The monitor itself is TMonitorCore; this class binds its
// signals to the controls and the buttons to its operations.
#include "MonitorCore.h"
#include "TroubleNote.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;
class TComLed;
class TComPort;
class TTimer;
class TqvxCheckBox;

namespace Cardwyn {

class TShape;

// What a run (or a test) chooses beyond the design.
struct TFormOptions {
    // Port for this run only: used instead of the stored one and never stored.
    std::optional<QString> port;
    // Folder of the day logs; the current working folder when empty.
    QString logFolder;
    // Why the day logs are not in the working folder, for the logging line; empty when they are.
    QString logFolderNote;
    // The core's timer intervals (tests shorten the watchdog and the retries).
    TMonitorTimings timings;
    // The modal setup dialog; true when the user pressed OK (the choices are then applied).
    std::function<bool(TComPort &port, QWidget *parent)> setupDialog;
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(TFormOptions options = {}, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Controls, named as designed, and the status line that says why no data comes in.
    QLabel *Label0, *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Edit6;
    std::array<TShape *, SatSlots> Shapes{};
    std::array<QLabel *, SatSlots> LabelSats{};
    QLabel *LabelSummary;
    QLabel *LabelStatus;
    // The logging line under the designed controls: the application's icon as it stands,
    // and whether and where the lines are written.
    QLabel *LabelLogIcon, *LabelLogging;
    // Refreshes the status and logging lines once a second (their times grow).
    QTimer *TimerStatus;
    TComLed *ComLedRX, *ComLedWatchdog;
    QPushButton *ButtonSetup, *ButtonRun, *ButtonClose;
    TqvxCheckBox *CheckBoxLogToDisk;
    TTimer *TimerRun;

    TMonitorCore &core() { return *FCore; }
    const TMonitorCore &core() const { return *FCore; }

    // A received line, as the port would hand it over (for tests).
    void ComDataPacketPacket(const QString &Str) { FCore->receiveText(Str); }
    void UpdateSatelliteDisplay(const TSatelliteView &view);
    void PlaceBar(TShape *Shape, int Level);
    void TimerRunTimer();
    void TimerWatchdogTimer() { FCore->TimerWatchdogTimer(); }
    void ButtonRunClick();
    void ButtonSetupClick();
    void ButtonCloseClick();

    // Ctrl-C or SIGTERM: closes as Close would; while the error box of a failed last write
    // is showing, or at a second signal, the unsaved lines go to a rescue file, its path to
    // standard error, and the program ends with status 1.
    void terminate();
    // The last event (--on-event's events), said in the status line while nothing more
    // urgent is; a trouble in the warning colour.
    // An event of the monitor: the status line says a lasting trouble, or the last one's span.
    void noteEvent(const TStatusEvent &event);

    // State, readable for the program's own checks and tests.
    const TSatelliteDecoder &satellites() const { return FCore->satellites(); }
    const TDayLog &dayLog() const { return FCore->dayLog(); }
    TFixState FixState() const { return FCore->FixState(); }
    TFixState ShownFixState() const { return FCore->ShownFixState(); }
    bool Running() const { return FCore->Running(); }
    int RetryCount() const { return FCore->RetryCount(); }
    QString shownIconName() const { return FShownIcon; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Window construction, split by concern.
    void createControls();
    void bindCore();
    void FormCreate();
    void FormShow();
    // Returns false when the day log could not be written: the window then stays open.
    bool FormCloseQuery();
    bool FormClose();
    void rescueAndQuit();

    // The core's changes, shown.
    void CoreLine(ReceiverLines::LineKind kind, const QString &line);
    void CoreIcon(const QString &resourceName);
    void CoreRetry(int count, const QString &reason);
    void showLogStatus();
    // The status line, the greyed display and the logging line, from the core's state now.
    void showLinkStatus();
    void showLoggingLine();
    void showStale(bool stale);
    void CoreDayLogMovedAside(const QString &message);
    // Controls that follow the window's width: the line labels' room.
    void layoutWidth();

    // A handler entered from an event: its errors end it and reach the error box.
    template <class F> auto guarded(F f) {
        return [this, f] { ErrorBoxGuard([this, f] { (this->*f)(); }); };
    }
    static void ErrorBoxGuard(const std::function<void()> &f);
    static void setLabel(QLabel *label, const QString &text);
    void setSummary(const QString &summary);
    void fitSummaryFont(QFont font);

    TFormOptions FOptions;
    TMonitorCore *FCore = nullptr;
    QString FShownIcon;
    // Said once today's day log was moved aside, until a new day starts.
    QString FDayLogNotice;
    // Received lines cut so far (logged as received), for the logging line.
    TTroubleNote FTroubles;
    bool FStaleShown = false;
    bool FShown = false;
    bool FClosing = false;
    int FTerminations = 0;
};

} // namespace Cardwyn
