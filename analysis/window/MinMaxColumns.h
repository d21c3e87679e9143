#pragma once
// Points condensed to what a chart's pixel columns can show: where a stretch of the time
// axis holds more points than the chart has columns for, each column keeps only its
// lowest and highest point, in their order. The line drawn through them spans each
// column's whole range of values, as the line through all points does, so a short dip in a
// long period stays visible, at a cost that follows the chart's width rather than the
// period's length.
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace Tessmoor::MinMaxColumns {

// Of the points [begin, end) (keys ascending), the indexes to draw between the keys lower
// and upper over `columns` pixel columns: every index when there are no more than a few
// per column, else those of each column's lowest and highest point, in ascending order. The points before
// lower and after upper come first and last unchanged (the line runs on to the chart's edges). `key(i)` and
// `value(i)` read point i.
template <class Key, class Value>
void select(qsizetype begin, qsizetype end, double lower, double upper, int columns, Key &&key, Value &&value,
            std::vector<qsizetype> &chosen);

// When a stretch counts as crowded: more points than this many per column.
inline constexpr int PointsPerColumn = 4;

// --- implementation ---

template <class Key, class Value>
void select(qsizetype begin, qsizetype end, double lower, double upper, int columns, Key &&key, Value &&value,
            std::vector<qsizetype> &chosen) {
    chosen.clear();
    if (end <= begin)
        return;
    if (columns < 1 || !(upper > lower) || end - begin <= qsizetype(PointsPerColumn) * columns) {
        for (qsizetype i = begin; i < end; ++i)
            chosen.push_back(i);
        return;
    }
    const double scale = columns / (upper - lower);
    qsizetype i = begin;
    // The points left of the range, up to the first inside, are the line's way in.
    while (i < end && key(i) < lower)
        chosen.push_back(i++);
    qsizetype first = -1, last = -1, lowest = -1, highest = -1;
    long long column = -1;
    auto flush = [&] {
        if (first < 0)
            return;
        chosen.push_back(std::min(lowest, highest));
        if (lowest != highest)
            chosen.push_back(std::max(lowest, highest));
    };
    for (; i < end && key(i) <= upper; ++i) {
        const long long c = (long long)((key(i) - lower) * scale);
        if (c != column) {
            flush();
            column = c;
            first = last = lowest = highest = i;
            continue;
        }
        last = i;
        const double v = value(i);
        if (v < value(lowest))
            lowest = i;
        if (v > value(highest))
            highest = i;
    }
    flush();
    // And the way out to the right.
    for (; i < end; ++i)
        chosen.push_back(i);
}

} // namespace Tessmoor::MinMaxColumns
