// The serial link's buttons: Run / Stop, Setup, the program's own Run at start, the
// watchdog LED's tooltip, and closing the port before the window closes.
#include "CardwynForm.h"

#include "ComLed.h"
#include "ComPort.h"
#include "ErrorBox.h"
#include "Timer.h"

#include <QCloseEvent>
#include <QPushButton>

namespace Cardwyn {

void TFormMain::TimerRunTimer() {
    TimerRun->setEnabled(false);
    FCore->start();
}

void TFormMain::ButtonRunClick() {
    FCore->ButtonRunClick();
}

void TFormMain::ButtonSetupClick() {
    FCore->setup([this](TComPort &port) { return FOptions.setupDialog(port, this); });
}

void TFormMain::CoreRetry(int count, const QString &reason) {
    ComLedWatchdog->setToolTip(QStringLiteral("%1 retries\nLast: %2").arg(count).arg(reason));
}

void TFormMain::ButtonCloseClick() {
    close();
}

bool TFormMain::FormCloseQuery() {
    // No line may arrive while the day log is written for the last time.
    FCore->closePort();
    return true;
}

void TFormMain::closeEvent(QCloseEvent *event) {
    if (!FormCloseQuery() || !FormClose()) {
        event->ignore();
        return;
    }
    TimerRun->setEnabled(false);
    FCore->stopTimers();
    event->accept();
}

} // namespace Cardwyn
