/*
 * Follows time lines and fix-and-mode lines one at a time, gathers events and tallies from them,
 * and then works out coverage and its wording. Each counted time line sets the current time, may
 * leave a gap or silence behind it, and marks its minute as logged. A fix-and-mode line brings no
 * time of its own and takes that of the last counted time line, so both sorts must be fed in
 * reading order. finish() closes the losses still open and hands the facts over.
 */
#include "TimeLineTrack.h"

#include "CountedTimeLines.h"
#include "DayCount.h"
#include "ReceiverLines.h"
#include "StableOrder.h"

#include <algorithm>
#include <cmath>

namespace Tessmoor {

QString eventKindText(TEvent::TKind kind) {
    switch (kind) {
    case TEvent::Gap:
        return QStringLiteral("gap");
    case TEvent::No3D:
        return ReceiverLines::EventNo3D.toString();
    case TEvent::NotFine:
        return ReceiverLines::EventNotFine.toString();
    case TEvent::Silence:
        return QStringLiteral("silence");
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return QString();
}

// sortEvents builds this same order from numeric keys without calling this, so a change of order
// must go into both.
bool eventOrder(const TEvent &a, const TEvent &b) {
    if (a.start != b.start)
        return a.start < b.start;
    if (a.end != b.end)
        return a.end < b.end;
    return a.kind < b.kind;
}

namespace {
// Listed by start, then end, then kind. The three make one key
// when their ranges fit in 64 bits together (any period of a few centuries), so that a
// clock jumping every second, with an event at every jump, costs the passes of one key.
void sortEvents(QList<TEvent> &events) {
    // The ranges below start from events[0], which an empty list does not have.
    if (events.isEmpty())
        return;
    qint64 firstStart = events[0].start, lastStart = firstStart, firstEnd = events[0].end, lastEnd = firstEnd;
    for (const TEvent &e : events) {
        firstStart = std::min(firstStart, e.start);
        lastStart = std::max(lastStart, e.start);
        firstEnd = std::min(firstEnd, e.end);
        lastEnd = std::max(lastEnd, e.end);
    }
    // One more than the highest kind: a fifth kind must raise it, or its key would run into that
    // of the next end.
    constexpr quint64 Kinds = 4;
    // Subtracted as unsigned, so a wide range cannot overflow; a range of all 64 bits wraps to 0,
    // which the test below turns away.
    const quint64 starts = quint64(lastStart) - quint64(firstStart) + 1;
    const quint64 ends = quint64(lastEnd) - quint64(firstEnd) + 1;
    if (starts != 0 && ends != 0 && ends <= ~quint64(0) / Kinds / starts) {
        // Packs start, end and kind like digits of one number. With firstStart 100, firstEnd 200
        // and ends 11, a NotFine (2) from 102 to 205 gets (2 * 11 + 5) * 4 + 2 = 110.
        stableSortByKeys(events, [&](const TEvent &e) {
            return ((quint64(e.start) - quint64(firstStart)) * ends + (quint64(e.end) - quint64(firstEnd))) *
                       Kinds +
                   quint64(e.kind);
        });
        return;
    }
    stableSortByKeys(
        events, [](const TEvent &e) { return orderKey(e.start); },
        [](const TEvent &e) { return orderKey(e.end); }, [](const TEvent &e) { return quint64(e.kind); });
}

// Sorting the few of one kind, not all, lists them as the sorted whole would.
QList<TEvent> sortedOfKind(const QList<TEvent> &events, TEvent::TKind kind) {
    QList<TEvent> result;
    for (const TEvent &e : events)
        if (e.kind == kind)
            result.append(e);
    sortEvents(result);
    return result;
}
} // namespace

QList<TEvent> TTimeLineFacts::sortedEvents() const & {
    QList<TEvent> result = events;
    sortEvents(result);
    return result;
}

QList<TEvent> TTimeLineFacts::sortedEvents() && {
    sortEvents(events);
    return std::move(events);
}

QList<TEvent> TTimeLineFacts::gaps() const {
    return sortedOfKind(events, TEvent::Gap);
}

QList<TEvent> TTimeLineFacts::silences() const {
    return sortedOfKind(events, TEvent::Silence);
}

TTimeLineFacts::TCoverage TTimeLineFacts::coverage(qint64 periodStart, qint64 periodEnd) const {
    TCoverage c;
    c.loggedMinutes = loggedMinutes;
    c.periodMinutes = std::max<qint64>(0, periodEnd - periodStart) / 60;
    // Only for the stretches before the first line and after the last: those between lines are
    // already events, so their gaps are counted in the loop below.
    auto silence = [&](qint64 seconds) {
        if (seconds > GapSeconds)
            ++c.gapCount;
        c.longestSilence = std::max(c.longestSilence, seconds);
    };
    if (validTimeLines == 0) {
        silence(std::max<qint64>(0, periodEnd - periodStart));
        return c;
    }
    silence(std::max<qint64>(0, first - periodStart));
    for (const TEvent &e : events) {
        if (e.kind == TEvent::Gap) {
            ++c.gapCount;
        } else if (e.kind == TEvent::Silence && e.start >= periodStart && e.end <= periodEnd) {
            ++c.shortSilences;
            // Each silence is rounded down on its own: two of 230 s add 3 + 3 = 6 minutes, not 7.
            c.shortSilenceMinutes += e.minutes();
        }
    }
    // Takes in steps too short to have left an event, so the longest silence is known even when no
    // gap was counted.
    c.longestSilence = std::max(c.longestSilence, longestInside);
    silence(std::max<qint64>(0, periodEnd - last));
    return c;
}

namespace {
QString hoursMinutes(qint64 minutes) {
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// "30 d 22 h", "31 d", "5 h" (whole hours, rounded down).
QString daysHours(qint64 minutes) {
    // Minutes past the whole hour are dropped: 44559 gives 30 days and 1359 minutes over, hence 22
    // h.
    const qint64 days = minutes / 1440, hours = minutes % 1440 / 60;
    if (days == 0)
        return QStringLiteral("%1 h").arg(hours);
    return hours == 0 ? QStringLiteral("%1 d").arg(days) : QStringLiteral("%1 d %2 h").arg(days).arg(hours);
}
} // namespace

QString coverageText(const TTimeLineFacts::TCoverage &c) {
    QString gaps;
    if (c.gapCount == 0)
        gaps = QStringLiteral("no gap");
    else
        gaps = QStringLiteral("%1 %2, longest %3")
                   .arg(c.gapCount)
                   .arg(c.gapCount == 1 ? QStringLiteral("gap") : QStringLiteral("gaps"))
                   .arg(hoursMinutes(c.longestSilence / 60));
    if (c.shortSilences > 0)
        gaps += QStringLiteral("; %1 short %2, %3 min")
                    .arg(c.shortSilences)
                    .arg(c.shortSilences == 1 ? QStringLiteral("silence") : QStringLiteral("silences"))
                    .arg(c.shortSilenceMinutes);
    // Exactly one day still reads as "24:00". An empty period also ends here, which keeps the
    // share below from dividing by zero.
    if (c.periodMinutes <= 1440)
        return QStringLiteral("Logged %1 of %2 (%3)")
            .arg(hoursMinutes(c.loggedMinutes), hoursMinutes(c.periodMinutes), gaps);
    // Over several days hours past 24 read badly: days and hours, and the share.
    return QStringLiteral("Logged %1 of %2, %3 % (%4)")
        .arg(daysHours(c.loggedMinutes), daysHours(c.periodMinutes),
             QString::number(100.0 * double(c.loggedMinutes) / double(c.periodMinutes), 'f', 1), gaps);
}

std::optional<TTimeLineFacts::TCoverage> loadCoverage(const TTimeLineFacts &t, double utcNow) {
    if (t.validTimeLines == 0)
        return std::nullopt;
    const qint64 start = t.firstDay * DayCount::WholeSecondsPerDay;
    qint64 end = (std::max(t.firstDay, t.lastDay) + 1) * DayCount::WholeSecondsPerDay;
    // `end` caps both sides, so lines running past the last day's midnight do not lengthen the
    // period. With `utcNow` at 10:00 today, a last line at 09:50 gives 10:00 and one at 10:05
    // gives 10:05.
    end =
        std::max(std::min(end, qint64(std::floor(utcNow * DayCount::SecondsPerDay))), std::min(end, t.last));
    return t.coverage(start, end);
}

QString loadCoverageText(const TTimeLineFacts &t, double utcNow) {
    const std::optional<TTimeLineFacts::TCoverage> coverage = loadCoverage(t, utcNow);
    return coverage ? coverageText(*coverage) : QStringLiteral("Nothing logged (no readable time line)");
}

void TTimeLineTrack::timeLine(const TLineRecord &r) {
    if (isCountedTimeLine(r))
        validTimeLine(countedSeconds(r), r.flags & TLineRecord::LastDayQualifies);
}

void TTimeLineTrack::validTimeLine(qint64 seconds, bool lastDayQualifies) {
    const qint64 day = DayCount::dayOfSeconds(seconds);
    if (lastDayQualifies)
        FFacts.lastDay = day;
    if (FAny) {
        // Negative when the clock jumps back: that leaves no event and cannot raise longestInside.
        const qint64 step = seconds - FFacts.last;
        if (step > GapSeconds)
            FFacts.events.append({TEvent::Gap, FFacts.last, seconds});
        else if (step > EventSeconds) // at least EventSeconds whole seconds without a line
            FFacts.events.append({TEvent::Silence, FFacts.last, seconds});
        FFacts.longestInside = std::max(FFacts.longestInside, step);
    } else {
        FAny = true;
        FFacts.first = seconds;
        FFacts.firstDay = day;
    }
    // Set only after the step is taken from the old value; follow() and finish() read it as the
    // current time.
    FFacts.last = seconds;
    ++FFacts.validTimeLines;
    // Rounds down below zero too: -1 gives minute -1, where plain division would give 0 and merge
    // it with the minute after.
    const qint64 minute = seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
    // FLastMinute starts at 0, so the first line must pass without the comparison or a log
    // starting in minute 0 would lose it.
    if (FFacts.validTimeLines == 1 || minute != FLastMinute) {
        FLastMinute = minute;
        if (!FRecentDays[0].any || day != FRecentDays[0].day) {
            // Brings the older day to the front; if that is not it either, it is the one
            // overwritten. Days A, B, A: B leaves [B, A], and the second A is found by the swap
            // alone.
            std::swap(FRecentDays[0], FRecentDays[1]);
            if (!FRecentDays[0].any || day != FRecentDays[0].day) {
                // The size before adding is the new day's index, so the bitset must be appended
                // exactly when the map took the day.
                const auto [at, added] = FDayIndex.try_emplace(day, FLoggedDays.size());
                if (added)
                    FLoggedDays.emplace_back();
                FRecentDays[0] = {day, at->second, true};
            }
        }
        TDayMinutes &minutes = FLoggedDays[FRecentDays[0].index];
        // The minute within the day, 0 to 1439: 3661 s after midnight is bit 61. The day must be
        // rounded down as the minute is, since test() throws beyond the last bit.
        const size_t ofDay = size_t(minute - day * 1440);
        if (!minutes.test(ofDay)) {
            minutes.set(ofDay);
            ++FFacts.loggedMinutes;
        }
    }
}

void TTimeLineTrack::close(TLoss &loss, TEvent::TKind kind, qint64 end) {
    // A shorter loss is forgotten, as is one whose end lies before its start because the clock
    // went back.
    if (end - loss.start >= EventSeconds)
        FFacts.events.append({kind, loss.start, end});
    loss.active = false;
}

// Acts only on a change of state; repeated good or bad lines leave the loss and its start as they
// are.
void TTimeLineTrack::follow(TLoss &loss, bool good, TEvent::TKind kind) {
    if (!good && !loss.active) {
        loss.active = true;
        loss.start = FFacts.last;
    } else if (good && loss.active) {
        close(loss, kind, FFacts.last);
    }
}

void TTimeLineTrack::fixModeLine(bool is3D, bool isFine) {
    // Without a time line yet, `last` is still 0 and a loss would seem to start there.
    if (!FAny)
        return;
    follow(FNo3D, is3D, TEvent::No3D);
    follow(FNotFine, isFine, TEvent::NotFine);
}

TTimeLineFacts TTimeLineTrack::finish() {
    if (FNo3D.active)
        close(FNo3D, TEvent::No3D, FFacts.last);
    if (FNotFine.active)
        close(FNotFine, TEvent::NotFine, FFacts.last);
    // Frees the minute bits, needed only for counting. FAny and the tallies are not reset, so
    // another load needs a new track.
    FLoggedDays = {};
    FDayIndex = {};
    FRecentDays = {};
    return std::move(FFacts);
}

} // namespace Tessmoor
