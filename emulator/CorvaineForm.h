#pragma once
// The emulator's one window: the capture in a list, the last line sent, the replay's
// speed and options, the active faults, and the buttons that set up the port and start or
// stop the replay. The replay itself is TLineReplay; a lost port is reopened by itself.
#include "Anchors.h"
#include "CommandLine.h"
#include "LineReplay.h"
#include "RetryInterval.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TComPort;
class TTimer;

namespace Corvaine {

class TCaptureModel;

// The key the port settings are kept under (the port adds its own sub-key "ComPort").
inline const char *const SettingsPath = "HKEY_CURRENT_USER\\Software\\Ostwyn\\Corvaine";

class TFormCorvaine : public QWidget {
    Q_OBJECT
public:
    explicit TFormCorvaine(const TCorvaineOptions &options = TCorvaineOptions(), QWidget *parent = nullptr);
    ~TFormCorvaine() override;

    QListView *MemoLog;
    QLabel *LabelSent;
    QLabel *LabelReplay;
    QPushButton *ButtonComSetup;
    QPushButton *ButtonSend;
    QPushButton *ButtonClose;
    QLabel *LabelStartAt;
    QLineEdit *EditStartAt;
    QLabel *LabelSpeed;
    QDoubleSpinBox *SpinBoxSpeed;
    QCheckBox *CheckBoxRestamp;
    QCheckBox *CheckBoxLoop;
    TComPort *ComPort;
    TTimer *TimerSeconds;
    TTimer *TimerRetry;

    // The capture and the next line to send.
    const TLineReplay &replay() const { return FReplay; }
    bool sending() const { return FSending; }
    // The port went away while sending and is being reopened.
    bool portLost() const { return FPortLost; }

    // The handlers. They throw on failure; run from their controls, the failure ends in the
    // standard error box.
    void ButtonSendClick();
    void ButtonComSetupClick();
    void ButtonCloseClick();
    void TimerSecondsTimer();
    void TimerRetryTimer();
    void ComPortAfterClose();
    void SpinBoxSpeedChange(double speed);
    void CheckBoxRestampClick(bool checked);
    void CheckBoxLoopClick(bool checked);
    void EditStartAtEditingFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls(const TCorvaineOptions &options);
    void FormCreate(const TCorvaineOptions &options);
    void FormDestroy();
    void showBurst(const TBurst &burst);
    void showReplay();
    void handlePortLoss(const QString &reason);
    void showPortLost(const QString &reason);
    void stopRetrying();
    void storeSettings();
    int tickInterval(double speed) const;

    TAnchors FAnchors;
    TLineReplay FReplay;
    TCaptureModel *FModel = nullptr;
    bool FSending = false;
    bool FPortLost = false;
    bool FInSetup = false;
    TRetryInterval FRetry;
    int FSecondMs = 1000;
    // A port named on the command line serves this run only; the stored one stays stored.
    std::optional<QString> FRunOnlyPort;
    QString FStoredPort;
    QString FLastShown;
};

} // namespace Corvaine
