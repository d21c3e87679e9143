#pragma once
// The monitor's main window: the latest line of each kind, eight satellite bars with a
// summary, the fix state as the application's icon, the receive and watchdog LEDs, and the
// Run / Setup / Close buttons. The logic lives in TSatelliteDecoder and TDayLog; this class
// binds them to the controls, the serial port and the timers.
#include "DayLog.h"
#include "FixState.h"
#include "SatelliteDisplay.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TComDataPacket;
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
    // The watchdog's pause between closing and reopening the port (the thread sleeps).
    std::function<void(int ms)> sleep;
    // The modal setup dialog; true when the user pressed OK (the choices are then applied).
    std::function<bool(TComPort &port, QWidget *parent)> setupDialog;
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // The fixed path the port settings are stored under ("\ComPort" is appended).
    static const QString ComPortRegistryPath;

    explicit TFormMain(TFormOptions options = {}, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Controls, named as designed.
    QLabel *Label0, *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Edit6;
    std::array<TShape *, SatSlots> Shapes{};
    std::array<QLabel *, SatSlots> LabelSats{};
    QLabel *LabelSummary;
    TComLed *ComLedRX, *ComLedWatchdog;
    QPushButton *ButtonSetup, *ButtonRun, *ButtonClose;
    TqvxCheckBox *CheckBoxLogToDisk;
    TTimer *TimerFixMode, *TimerRX, *TimerWatchdog, *TimerRun;
    TComPort *ComPort;
    TComDataPacket *ComDataPacket;

    // Handlers.
    void ComDataPacketPacket(const QString &Str);
    void UpdateSatelliteDisplay();
    void PlaceBar(TShape *Shape, int Level);
    void TimerFixModeTimer();
    void TimerRXTimer();
    void TimerRunTimer();
    void TimerWatchdogTimer();
    void ButtonRunClick();
    void ButtonSetupClick();
    void ButtonCloseClick();

    // State, readable for the program's own checks and tests.
    const TSatelliteDecoder &satellites() const { return FSatellites; }
    const TDayLog &dayLog() const { return FDayLog; }
    TFixState FixState() const { return FFixState; }
    TFixState ShownFixState() const { return FShownFixState; }
    bool Running() const { return FRunning; }
    int RetryCount() const { return FRetryCount; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Window construction, split by concern.
    void createControls();
    void createLink();
    void FormCreate();
    void FormShow();
    // Returns false when the day log could not be written: the window then stays open.
    bool FormCloseQuery();
    bool FormClose();
    // Link steps of the creation handler; returns the failure of the first store, if any.
    std::optional<QString> loadOrStoreComPort();
    // Stores the port settings; a port given for this run only is not stored.
    void storeComPort();
    void showLogStatus();
    // A handler entered from an event: its errors end it and reach the error box.
    template <class F> auto guarded(F f) {
        return [this, f] { ErrorBoxGuard([this, f] { (this->*f)(); }); };
    }
    static void ErrorBoxGuard(const std::function<void()> &f);
    static void setLabel(QLabel *label, const QString &text);
    void setSummary(const QString &summary);
    void fitSummaryFont(QFont font);

    TFormOptions FOptions;
    QString FStoredPort; // the port name the settings hold while a run-only port is in use
    TSatelliteDecoder FSatellites;
    TDayLog FDayLog;
    TFixState FFixState = 0;
    TFixState FShownFixState = 0;
    bool FRunning = false;
    int FRetryCount = 0;
    bool FShown = false;
};

} // namespace Cardwyn
