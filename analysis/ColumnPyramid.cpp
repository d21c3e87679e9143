/*
 * Sums up runs of a series quickly by keeping summaries of blocks of points and of pairs of
 * blocks, level upon level. The constructor builds every level once, from the points upwards;
 * over() then combines the few nodes that cover a run with the loose points at its ends. Points
 * that are NaN count nowhere.
 */
#include "ColumnPyramid.h"

#include <algorithm>
#include <cmath>

namespace Tessmoor {

// A fresh summary's lowest and highest are infinities, so the first value replaces both.
void TColumnPyramid::TSummary::add(double value) {
    sum += value;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    ++count;
}

void TColumnPyramid::TSummary::add(const TSummary &other) {
    sum += other.sum;
    lowest = std::min(lowest, other.lowest);
    highest = std::max(highest, other.highest);
    count += other.count;
}

TColumnPyramid::TColumnPyramid(std::vector<double> values, const std::vector<qsizetype> &skipped)
    : FValues(std::move(values)) {
    for (const qsizetype i : skipped)
        if (i >= 0 && i < size())
            FValues[size_t(i)] = std::nan("");
    // Sizes round up, so a partly filled last block gets a node: 35 points give levels of 3, 2 and
    // 1.
    std::vector<TSummary> level(size_t((size() + BlockSize - 1) / BlockSize));
    for (qsizetype i = 0; i < size(); ++i)
        if (const double v = FValues[size_t(i)]; !std::isnan(v))
            level[size_t(i / BlockSize)].add(v);
    while (level.size() > 1) {
        std::vector<TSummary> up((level.size() + 1) / 2);
        for (size_t i = 0; i < level.size(); ++i)
            up[i / 2].add(level[i]);
        FLevels.push_back(std::move(level));
        level = std::move(up);
    }
    FLevels.push_back(std::move(level));
}

TColumnPyramid::TSummary TColumnPyramid::over(qsizetype begin, qsizetype end) const {
    begin = std::max<qsizetype>(begin, 0);
    end = std::min(end, size());
    TSummary s;
    auto scan = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (const double v = FValues[size_t(i)]; !std::isnan(v))
                s.add(v);
    };
    // The points up to the first whole block and after the last are taken one by one, the
    // blocks between them as a segment tree's nodes.
    const qsizetype first = (begin + BlockSize - 1) / BlockSize, last = end / BlockSize;
    // An empty or reversed run also ends here and gives a count of 0.
    if (first >= last) {
        scan(begin, end);
        return s;
    }
    scan(begin, first * BlockSize);
    scan(last * BlockSize, end);
    // For points 10 to 99, blocks 1 to 5 are whole: block 1 is added alone, then the pairs 2-3 and
    // 4-5 one level up.
    qsizetype lo = first, hi = last;
    for (const std::vector<TSummary> &level : FLevels) {
        if (lo >= hi)
            break;
        if (lo & 1)
            s.add(level[size_t(lo++)]);
        if (hi & 1)
            s.add(level[size_t(--hi)]);
        lo /= 2;
        hi /= 2;
    }
    return s;
}

} // namespace Tessmoor
