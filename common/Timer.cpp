/*
 * Relays a precise, repeating QTimer's timeout as OnTimer, and starts out stopped.
 */
#include "Timer.h"

TTimer::TTimer(int intervalMs, QObject *parent) : QObject(parent) {
    FTimer.setInterval(intervalMs);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TTimer::OnTimer);
}

void TTimer::setEnabled(bool enabled) {
    if (!enabled)
        FTimer.stop();
    else if (!FTimer.isActive())
        FTimer.start();
}

void TTimer::setInterval(int ms) {
    // Qt restarts the countdown when the timer is running.
    FTimer.setInterval(ms);
}
