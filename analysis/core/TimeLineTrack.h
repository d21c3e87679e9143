#pragma once
// What the valid time lines of a load tell beyond the charts: when the log was silent
// (gaps), how much of the period it covers, and when the fix fell below 3D or the lock
// mode below fine. Times are whole seconds since 1899-12-30 (a day count times 86400),
// as time lines carry whole seconds. The valid time lines are those that count
// (CountedTimeLines.h).
#include "LineRecords.h"
#include "ReceiverLines.h"

#include <QList>
#include <QString>
#include <array>
#include <bitset>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Tessmoor {

// Two consecutive valid time lines further apart than this leave a gap.
inline constexpr qint64 GapSeconds = 480;
// A loss of 3D fix or of fine lock is listed when it lasts at least this long, as the
// monitor says it; so is a silence (at least this many whole seconds without a valid time
// line, but no gap): a port lost for a minute or two that the charts' gap rule joins over.
inline constexpr qint64 EventSeconds = ReceiverLines::QualityLossSeconds;

struct TEvent {
    // In the order rows with the same start and end are listed.
    enum TKind { Gap, No3D, NotFine, Silence };
    TKind kind;
    qint64 start; // seconds
    qint64 end;
    qint64 minutes() const { return (end - start) / 60; }
    bool operator==(const TEvent &) const = default;
};

QString eventKindText(TEvent::TKind kind); // "gap", "no-3d", "not-fine", "silence"
// The order events are listed in: by start, then end, then kind.
bool eventOrder(const TEvent &a, const TEvent &b);

struct TTimeLineFacts {
    qint64 validTimeLines = 0; // the bad ones are counted among the read warnings
    qint64 first = 0;          // first valid time line, in reading order
    qint64 last = 0;           // last valid time line, in reading order
    qint64 firstDay = 0;       // the day of `first` (days since 1899-12-30)
    // The day of the last valid time line whose hour and minute are both other than 00 (a
    // log running into the hour 00 after midnight stays on its day); 0 for none.
    qint64 lastDay = 0;
    qint64 loggedMinutes = 0; // distinct minutes holding a valid time line
    qint64 longestInside = 0; // longest step forward between consecutive valid time lines
    // In the order they ended: only a listing needs them sorted, and a clock that jumps
    // every second leaves an event at every jump, so the tallies do without the sort.
    QList<TEvent> events;
    // Sorted by start, end, kind (eventOrder): all of them, the gaps, the silences.
    QList<TEvent> sortedEvents() const &;
    QList<TEvent> sortedEvents() &&; // sorted where they are, with no copy
    QList<TEvent> gaps() const;
    QList<TEvent> silences() const;

    // How much of the days [periodStart, periodEnd) the log covers. The longest silence
    // runs from periodStart to the first valid time line, between consecutive ones, or from
    // the last to periodEnd (none when the last lies beyond it); silences of more than
    // GapSeconds are counted as gaps. Nothing logged: the whole period is one silence.
    struct TCoverage {
        qint64 loggedMinutes = 0;
        qint64 periodMinutes = 0;
        int gapCount = 0;
        qint64 longestSilence = 0;      // seconds
        int shortSilences = 0;          // silences of EventSeconds up to GapSeconds inside the log
        qint64 shortSilenceMinutes = 0; // their minutes, as each event counts them
    };
    TCoverage coverage(qint64 periodStart, qint64 periodEnd) const;
};

// "Logged 21:00 of 24:00 (1 gap, longest 3:00)": hours and minutes; over more than a day
// days and hours with the share ("Logged 30 d 22 h of 31 d, 99.7 % (...)"); short silences
// follow the gaps ("1 gap, longest 3:00; 2 short silences,
// 4 min").
QString coverageText(const TTimeLineFacts::TCoverage &coverage);

// What a load covers of its whole days, from the first valid time line's day to the end of
// the later of its first and last days; today's day only up to `utcNow` (a day count), as its
// log cannot cover the rest yet, but never short of the last valid time line. "Nothing
// logged (no readable time line)" when there is none.
QString loadCoverageText(const TTimeLineFacts &facts, double utcNow);
// The coverage that text names; none without a valid time line.
std::optional<TTimeLineFacts::TCoverage> loadCoverage(const TTimeLineFacts &facts, double utcNow);

// Follows the valid time lines and the fix-and-mode lines of a load in reading order.
class TTimeLineTrack {
public:
    // A Time or BadTime record: followed when it counts.
    void timeLine(const TLineRecord &r);
    // A fix-and-mode line; those before the first valid time line are ignored.
    void fixModeLine(bool is3D, bool isFine);
    TTimeLineFacts finish();

private:
    // `lastDayQualifies`: the line's hour and minute are both other than 00.
    void validTimeLine(qint64 seconds, bool lastDayQualifies);
    struct TLoss {
        bool active = false;
        qint64 start = 0;
    };
    void follow(TLoss &loss, bool good, TEvent::TKind kind);
    void close(TLoss &loss, TEvent::TKind kind, qint64 end);

    TTimeLineFacts FFacts;
    bool FAny = false;
    TLoss FNo3D;
    TLoss FNotFine;
    // The minutes logged, a bit for each minute of each day met, so that a minute the time
    // comes back to counts once, with no list to sort however the time jumps.
    using TDayMinutes = std::bitset<1440>;
    std::vector<TDayMinutes> FLoggedDays;
    std::unordered_map<qint64, size_t> FDayIndex; // into FLoggedDays
    // The last two days met, the latest first, so that a time jumping back and forth
    // between two days seldom looks a day up.
    struct TDaySeen {
        qint64 day = 0;
        size_t index = 0;
        bool any = false;
    };
    std::array<TDaySeen, 2> FRecentDays;
    qint64 FLastMinute = 0;
};

} // namespace Tessmoor
