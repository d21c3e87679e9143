#pragma once
// The injectable clock held by a test for its scope: fixed, or moved by hand.
#include "DayCount.h"

#include <QDateTime>

struct TFixedClock {
    explicit TFixedClock(const QDateTime &t) {
        Clock::setSource([t] { return t; });
    }
    ~TFixedClock() { Clock::setSource({}); }
};

struct TMovingClock {
    explicit TMovingClock(const QDateTime &start) : FStart(start), FNow(start) {
        Clock::setSource([this] { return FNow; });
    }
    ~TMovingClock() { Clock::setSource({}); }
    void setSeconds(int s) { FNow = FStart.addSecs(s); }
    QDateTime FStart, FNow;
};
