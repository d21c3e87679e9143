#pragma once
// Where a replay from a time of day begins, found through the capture's sparse index rather
// than by reading every line: the first time line of each step of the index (4,096 lines)
// tells which step holds the time sought, and only that step's lines are read one by one.
// The steps' first times are kept until the capture is indexed afresh, so a new time costs
// no more reading than the step it falls in.
#include "Capture.h"

#include <QTime>
#include <optional>
#include <vector>

namespace Corvaine {

class TStartSearch {
public:
    explicit TStartSearch(const TCapture &capture) : FCapture(capture) {}

    // The line index at which a replay from `time` begins: the first time line at or after
    // it, counting from the capture's first time so a capture that passes midnight finds the
    // time on its next day; the first time line when the time lies nearer before the
    // capture's first time than after its last; otherwise nothing. A capture's times run
    // forward: where they go back between two steps' first times the lines between are read
    // one by one, but a lone time line inside a step later than the step after it is passed
    // over.
    std::optional<qsizetype> find(QTime time);
    // Forgets the steps' times: the capture was indexed afresh.
    void clear() { FSamples.clear(); }

private:
    struct TSample {
        qsizetype index = -1; // the step's first time line; -1: the step has none
        int second = 0;       // its time, seconds since midnight
    };
    const TSample &sample(qsizetype step);
    // Calls f(index, second) for each time line of lines [from, to) until f returns false.
    template <class F> void forEachTime(qsizetype from, qsizetype to, F &&f) const;

    const TCapture &FCapture;
    std::vector<std::optional<TSample>> FSamples;
};

} // namespace Corvaine
