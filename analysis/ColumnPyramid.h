#pragma once
// The sums, lowest and highest values of a series over blocks of 16, 32, 64 ... points, so
// that any run of its points is summed up in a few dozen steps: a chart column of a crowded
// span costs the same whether it holds four hours of minutes or four days', and a zoom step
// costs what the chart's width does, not what the period's length does.
#include <QtGlobal>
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
    // Over these values; the indexes in `skipped` (ascending) are no values and count in no
    // summary (the baseline points a gap adds).
    TColumnPyramid(std::vector<double> values, const std::vector<qsizetype> &skipped);

    qsizetype size() const { return qsizetype(FValues.size()); }
    // The points [begin, end), clipped to the series.
    TSummary over(qsizetype begin, qsizetype end) const;

    // Points per block of the first level, summed point by point.
    static constexpr qsizetype BlockSize = 16;

private:
    std::vector<double> FValues; // NaN where a point is no value
    std::vector<std::vector<TSummary>> FLevels;
};

} // namespace Tessmoor
