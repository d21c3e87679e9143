#include "StartSearch.h"

#include "DayCount.h"
#include "ReceiverLines.h"

namespace Corvaine {

namespace {

constexpr int SecondsPerDay = int(DayCount::WholeSecondsPerDay);

// The time a line gives as seconds since midnight: a time line with the full layout and a
// time of day that exists; nothing for any other line.
std::optional<int> secondOfTimeLine(QStringView line) {
    if (ReceiverLines::monitorLineKind(line) != ReceiverLines::LineKind::Time ||
        !ReceiverLines::hasTimeLayout(line))
        return std::nullopt;
    const auto f = ReceiverLines::timeFields(line);
    const int h = f.hour.toInt(), m = f.minute.toInt(), s = f.second.toInt();
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

} // namespace

template <class F> void TStartSearch::forEachTime(qsizetype from, qsizetype to, F &&f) const {
    // Only a line that begins with the time label is read whole.
    const QStringView label = ReceiverLines::LabelTime;
    for (auto i = FCapture.firstStartingWith(label, from, to); i;
         i = FCapture.firstStartingWith(label, *i + 1, to)) {
        const auto line = FCapture.tryLine(*i);
        if (!line)
            return;
        if (const auto second = secondOfTimeLine(*line))
            if (!f(*i, *second))
                return;
    }
}

const TStartSearch::TSample &TStartSearch::sample(qsizetype step) {
    if (FSamples.empty())
        FSamples.resize(size_t((FCapture.size() + TCapture::IndexStep - 1) / TCapture::IndexStep));
    std::optional<TSample> &s = FSamples[size_t(step)];
    if (!s) {
        s = TSample();
        const qsizetype from = step * TCapture::IndexStep;
        forEachTime(from, from + TCapture::IndexStep, [&s](qsizetype i, int second) {
            s = TSample{i, second};
            return false;
        });
    }
    return *s;
}

std::optional<qsizetype> TStartSearch::find(QTime time) {
    const int target = time.msecsSinceStartOfDay() / 1000;
    std::optional<TSample> first, previous;
    // Seconds since the capture's first time, around the clock.
    auto sinceFirst = [&first](int t) { return (t - first->second + SecondsPerDay) % SecondsPerDay; };
    std::optional<qsizetype> found;
    auto atOrAfter = [&](qsizetype i, int second) {
        if (sinceFirst(second) >= sinceFirst(target))
            found = i;
        return !found;
    };
    const qsizetype steps = (FCapture.size() + TCapture::IndexStep - 1) / TCapture::IndexStep;
    for (qsizetype step = 0; step < steps; ++step) {
        const TSample s = sample(step);
        if (s.index < 0)
            continue;
        if (!first)
            first = s;
        const qsizetype after = previous ? previous->index + 1 : s.index;
        if (sinceFirst(s.second) >= sinceFirst(target)) {
            // The time lies between the two steps' first times (and is found by the second
            // at the latest).
            forEachTime(after, s.index + 1, atOrAfter);
            return found;
        }
        if (previous && sinceFirst(s.second) < sinceFirst(previous->second)) {
            // The times went back between the two: what lies between proves nothing.
            forEachTime(after, s.index, atOrAfter);
            if (found)
                return found;
        }
        previous = s;
    }
    if (!first)
        return std::nullopt;
    // The rest of the last step with a time line; the steps after it have none.
    int last = previous->second;
    const qsizetype stepEnd = (previous->index / TCapture::IndexStep + 1) * TCapture::IndexStep;
    forEachTime(previous->index + 1, stepEnd, [&](qsizetype i, int second) {
        last = second;
        return atOrAfter(i, second);
    });
    if (found)
        return found;
    // A time nearer before the capture's start than after its end: the first burst is
    // the first after it.
    auto ahead = [](int from, int to) { return (to - from + SecondsPerDay) % SecondsPerDay; };
    if (ahead(target, first->second) < ahead(last, target))
        return first->index;
    return std::nullopt;
}

} // namespace Corvaine
