#include "TickSchedule.h"

#include <cmath>

namespace Corvaine {

void TTickSchedule::start(qint64 nowNs, double periodNs) {
    FStartNs = double(nowNs);
    FPeriodNs = periodNs;
    FTaken = 0;
}

void TTickSchedule::setPeriod(qint64 nowNs, double periodNs) {
    const double last = FTaken > 0 ? dueAt(FTaken - 1) : double(nowNs) - periodNs;
    FPeriodNs = periodNs;
    // Burst FTaken is due one new period after the last one.
    FStartNs = last + periodNs - double(FTaken) * periodNs;
}

bool TTickSchedule::take(qint64 nowNs) {
    const double due = dueAt(FTaken);
    if (double(nowNs) < due)
        return false;
    // Older than a second behind: given up, the schedule moves on from a second ago.
    const double behind = double(nowNs) - due;
    if (behind > MaxBehindNs) {
        const double late = std::floor((behind - MaxBehindNs) / FPeriodNs + 1);
        FStartNs += late * FPeriodNs;
        FGivenUp += qint64(late);
    }
    ++FTaken;
    return true;
}

qint64 TTickSchedule::waitNs(qint64 nowNs) const {
    const double wait = dueAt(FTaken) - double(nowNs);
    return wait > 0 ? qint64(std::ceil(wait)) : 0;
}

} // namespace Corvaine
