#pragma once
// The emulator's one window: the capture in a memo, the last line sent, and the buttons
// that set up the port and start or stop the replay. The replay itself is TLineReplay.
#include "Anchors.h"
#include "CommandLine.h"
#include "LineReplay.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TComPort;
class TTimer;

namespace Corvaine {

// The key the port settings are kept under (the port adds its own sub-key "ComPort").
inline const char *const SettingsPath = "HKEY_CURRENT_USER\\Software\\Ostwyn\\Corvaine";

class TFormCorvaine : public QWidget {
    Q_OBJECT
public:
    explicit TFormCorvaine(const TCorvaineOptions &options = TCorvaineOptions(), QWidget *parent = nullptr);
    ~TFormCorvaine() override;

    QPlainTextEdit *MemoLog;
    QLabel *LabelSent;
    QPushButton *ButtonComSetup;
    QPushButton *ButtonSend;
    QPushButton *ButtonClose;
    TComPort *ComPort;
    TTimer *TimerSeconds;

    // FLines and FLineIndex.
    const TLineReplay &replay() const { return FReplay; }
    bool sending() const { return FSending; }

    // The handlers. They throw on failure; run from their controls, the failure ends in the
    // standard error box.
    void ButtonSendClick();
    void ButtonComSetupClick();
    void ButtonCloseClick();
    void TimerSecondsTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls(const TCorvaineOptions &options);
    void FormCreate(const TCorvaineOptions &options);
    void FormDestroy();

    TAnchors FAnchors;
    TLineReplay FReplay;
    bool FSending = false;
};

} // namespace Corvaine
