#pragma once
// When the replay's bursts fall due: burst n at start + n periods of the clock, so rounding a
// timer to whole milliseconds or a tick that comes late costs no burst. A late tick is made
// up by the ticks after it, at most one burst each; a schedule that fell behind by more than
// a second (a stalled write) gives up what is older than that second.
#include <QtGlobal>

namespace Corvaine {

class TTickSchedule {
public:
    static constexpr qint64 MaxBehindNs = 1000000000;

    // The first burst is due at `nowNs`; one every `periodNs` after it.
    void start(qint64 nowNs, double periodNs);
    // A new period from the next burst on: it falls due one new period after the last.
    void setPeriod(qint64 nowNs, double periodNs);
    // Whether a burst is due at `nowNs`; it is then counted as sent.
    bool take(qint64 nowNs);
    // Nanoseconds until the next burst is due; 0 when one is due already.
    qint64 waitNs(qint64 nowNs) const;
    double periodNs() const { return FPeriodNs; }
    // Bursts given up for being more than a second late, since the last clear (a start keeps
    // the count: a port that comes back starts the schedule afresh, not the sending).
    qint64 givenUp() const { return FGivenUp; }
    void clearGivenUp() { FGivenUp = 0; }

private:
    double dueAt(qint64 n) const { return FStartNs + double(n) * FPeriodNs; }

    double FStartNs = 0;
    double FPeriodNs = 1e9;
    qint64 FTaken = 0;
    qint64 FGivenUp = 0;
};

} // namespace Corvaine
