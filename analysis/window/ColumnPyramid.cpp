/*
 * Folds single values or other summaries into a running one; infinite starting extremes let an
 * empty summary change nothing when merged.
 */
#include "ColumnPyramid.h"

namespace Tessmoor {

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

} // namespace Tessmoor
