#pragma once
// The sums, lowest and highest values of a series over blocks of 16, 32, 64 ... points, so
// that any run of its points is summed up in a few dozen steps: a chart column of a crowded
// span costs the same whether it holds four hours of minutes or four days', and a zoom step
// costs what the chart's width does, not what the period's length does. The points' values
// stay where they are: the pyramid reads them through `value(i)` as it is built and asked.
#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <vector>

namespace Tessmoor {

class TColumnPyramid {
public:
    // What a run of points holds: the values' sum, lowest and highest, and how many there are.
    struct TSummary {
        double sum = 0;
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        qsizetype count = 0;
        void add(double value);
        void add(const TSummary &other);
    };

    TColumnPyramid() = default;
    // Over the values of `count` points; the indexes in `skipped` are no values and count in
    // no summary (the baseline points a gap adds).
    template <class Value>
    TColumnPyramid(qsizetype count, const std::vector<qsizetype> &skipped, Value &&value);

    qsizetype size() const { return FSize; }
    // The points [begin, end), clipped to the series, whose values `value(i)` reads as when
    // the pyramid was built.
    template <class Value> TSummary over(qsizetype begin, qsizetype end, Value &&value) const;

    // Points per block of the first level, summed point by point.
    static constexpr qsizetype BlockSize = 16;

private:
    qsizetype FSize = 0;
    std::vector<bool> FSkipped;
    std::vector<std::vector<TSummary>> FLevels;
};

// --- implementation ---

template <class Value>
TColumnPyramid::TColumnPyramid(qsizetype count, const std::vector<qsizetype> &skipped, Value &&value)
    : FSize(std::max<qsizetype>(count, 0)), FSkipped(size_t(FSize)) {
    for (const qsizetype i : skipped)
        if (i >= 0 && i < FSize)
            FSkipped[size_t(i)] = true;
    std::vector<TSummary> level(size_t((FSize + BlockSize - 1) / BlockSize));
    for (qsizetype i = 0; i < FSize; ++i)
        if (!FSkipped[size_t(i)])
            level[size_t(i / BlockSize)].add(value(i));
    while (level.size() > 1) {
        std::vector<TSummary> up((level.size() + 1) / 2);
        for (size_t i = 0; i < level.size(); ++i)
            up[i / 2].add(level[i]);
        FLevels.push_back(std::move(level));
        level = std::move(up);
    }
    FLevels.push_back(std::move(level));
}

template <class Value>
TColumnPyramid::TSummary TColumnPyramid::over(qsizetype begin, qsizetype end, Value &&value) const {
    begin = std::max<qsizetype>(begin, 0);
    end = std::min(end, FSize);
    TSummary s;
    auto scan = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (!FSkipped[size_t(i)])
                s.add(value(i));
    };
    // The points up to the first whole block and after the last are taken one by one, the
    // blocks between them as a segment tree's nodes.
    const qsizetype first = (begin + BlockSize - 1) / BlockSize, last = end / BlockSize;
    if (first >= last) {
        scan(begin, end);
        return s;
    }
    scan(begin, first * BlockSize);
    scan(last * BlockSize, end);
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
