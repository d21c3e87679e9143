#pragma once
// The emulator's one window: the capture in a list, the last line sent, the port, bursts
// sent and position, the replay's speed and options, the active faults, and the buttons that
// set up the port and start or stop the replay. The replay, its schedule and the link are
// TReplayCore's; the window binds its controls to it.
#include "Anchors.h"
#include "CorvaineOptions.h"
#include "ElidedLabel.h"
#include "ReplayCore.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace Corvaine {

class TCaptureModel;

class TFormCorvaine : public QWidget {
    Q_OBJECT
public:
    explicit TFormCorvaine(const TCorvaineOptions &options = TCorvaineOptions(), QWidget *parent = nullptr);
    ~TFormCorvaine() override;

    QListView *MemoLog;
    TElidedLabel *LabelSent;
    TElidedLabel *LabelStatus;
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

    TReplayCore &core() { return *FCore; }
    // The capture and the next line to send.
    const TLineReplay &replay() const { return FCore->replay(); }
    bool sending() const { return FCore->sending(); }
    // The port went away while sending and is being reopened.
    bool portLost() const { return FCore->portLost(); }

    // The handlers. They throw on failure; run from their controls, the failure ends in the
    // standard error box.
    void ButtonSendClick();
    void ButtonComSetupClick();
    void ButtonCloseClick();
    void TimerSecondsTimer() { FCore->TimerSecondsTimer(); }
    void SpinBoxSpeedChange(double speed);
    void CheckBoxRestampClick(bool checked);
    void CheckBoxLoopClick(bool checked);
    void EditStartAtEditingFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void bindCore();
    void showBurst(const TBurst &burst);
    void showReplay();
    void showStatus();
    void showSent(const QString &text);

    TAnchors FAnchors;
    TReplayCore *FCore;
    TCaptureModel *FModel = nullptr;
    QString FLastShown;
};

} // namespace Corvaine
