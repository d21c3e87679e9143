// The serial link: port settings at start, Run / Stop, Setup, the silence watchdog, and
// closing the port before the window closes.
#include "CardwynForm.h"

#include "ComLed.h"
#include "ComPort.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "RegistryVariables.h"
#include "Timer.h"

#include <QCloseEvent>
#include <QPushButton>

namespace Cardwyn {

std::optional<QString> TFormMain::loadOrStoreComPort() {
    // The check box writes its value only at a normal close: its presence means the
    // program has run before and the stored port settings are its own.
    if (RegistryValueExists(QStringLiteral("LogToDisk"))) {
        try {
            ComPort->LoadSettings(ComPortRegistryPath);
        } catch (const EError &) {
            // What was read before the failure stays applied; the rest keeps the design.
        }
        return std::nullopt;
    }
    try {
        ComPort->StoreSettings(ComPortRegistryPath);
    } catch (const EError &e) {
        return e.message();
    }
    return std::nullopt;
}

void TFormMain::storeComPort() {
    const QString port = ComPort->Port();
    if (FOptions.port && port == *FOptions.port) {
        // The run-only port stays out of the stored settings.
        ComPort->setPort(FStoredPort);
        try {
            ComPort->StoreSettings(ComPortRegistryPath);
        } catch (...) {
            ComPort->setPort(port);
            throw;
        }
        ComPort->setPort(port);
        return;
    }
    ComPort->StoreSettings(ComPortRegistryPath);
    FStoredPort = port;
    FOptions.port.reset();
}

void TFormMain::TimerRunTimer() {
    TimerRun->setEnabled(false);
    ButtonRunClick();
}

void TFormMain::ButtonRunClick() {
    // By the port's actual state, not by FRunning.
    if (ComPort->Connected()) {
        ComPort->Close();
        ButtonRun->setText(QStringLiteral("Run"));
        FRunning = false;
    } else {
        ComPort->Open();
        ButtonRun->setText(QStringLiteral("Stop"));
        FRunning = true;
    }
}

void TFormMain::ButtonSetupClick() {
    const bool wasOpen = ComPort->Connected();
    ComPort->Close();
    // The dialog always opens on 4800 baud without flow control.
    ComPort->setFlowControl(TFlowControl::None);
    ComPort->setBaudRate(TBaudRate::br4800);
    FOptions.setupDialog(*ComPort, this);
    storeComPort(); // also after Cancel
    if (wasOpen)
        ComPort->Open();
}

void TFormMain::TimerWatchdogTimer() {
    TimerWatchdog->setEnabled(false); // re-armed only by the next received line
    if (!FRunning)
        return;
    ++FRetryCount;
    ComLedWatchdog->setToolTip(QStringLiteral("%1 retries").arg(FRetryCount));
    ComLedWatchdog->setState(true);
    ComLedWatchdog->repaint();
    if (ComPort->Lost()) {
        // The device went away and the port closed itself: that is the first press done.
        // Pressing would open the port now and the second press close it for good, though
        // the device may be back by then.
        ButtonRun->setText(QStringLiteral("Run"));
        FRunning = false;
    } else {
        ButtonRunClick();
    }
    FOptions.sleep(1800);
    ButtonRunClick();
}

void TFormMain::ButtonCloseClick() { close(); }

bool TFormMain::FormCloseQuery() {
    // No line may arrive while the day log is written for the last time.
    ComPort->Close();
    return true;
}

void TFormMain::closeEvent(QCloseEvent *event) {
    if (!FormCloseQuery() || !FormClose()) {
        event->ignore();
        return;
    }
    for (TTimer *timer : {TimerFixMode, TimerRX, TimerWatchdog, TimerRun})
        timer->setEnabled(false);
    event->accept();
}

} // namespace Cardwyn
