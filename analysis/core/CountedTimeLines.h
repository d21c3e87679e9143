#pragma once
// Which time lines count: the one rule that every reader of a load's time follows, the
// coverage, gaps and events, the days table, the satellite rows and their minutes, and
// everything built on them. A time line counts when all six fields are two digits that
// form a real time and date, as the receiver writes them. One cut short, padded with
// blanks or garbled may still read as numbers, but as a time hours or centuries away from
// its neighbours (a cut year reads as the year 20), and would fake gaps, minutes and days.
// Only the six series, the notes and the summary take every time line whose numbers read,
// as they always have. The time lines that do not count, the bad ones, are counted by why
// among the read warnings (ReadWarnings.h).
#include "DayCount.h"
#include "LineRecords.h"

namespace Tessmoor {

inline bool isCountedTimeLine(const TLineRecord &r) {
    return r.kind == TLineRecord::Time && (r.flags & TLineRecord::Strict);
}

// A counted time line's time in whole seconds since 1899-12-30.
inline qint64 countedSeconds(const TLineRecord &r) {
    return qint64(r.c) * DayCount::WholeSecondsPerDay + r.b;
}

} // namespace Tessmoor
