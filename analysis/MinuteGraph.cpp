/*
 * Thins a QCustomPlot graph's line to what its pixel columns can show, and remembers which points
 * are baseline points. The plot asks for line data while drawing; the override passes the visible
 * stretch to MinMaxColumns and copies out the points chosen. FChosen is refilled on each such
 * call, and FDrawn keeps the resulting count.
 */
#include "MinuteGraph.h"

#include "MinMaxColumns.h"

#include <algorithm>

namespace Tessmoor {

TMinuteGraph::TMinuteGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {
    setAdaptiveSampling(false); // this class condenses, exactly by pixel column
}

// The indexes must be in ascending order, since isBaselinePoint finds them by binary search.
void TMinuteGraph::setBaselinePoints(std::vector<qsizetype> indexes) {
    FBaseline = std::move(indexes);
}

bool TMinuteGraph::isBaselinePoint(qsizetype index) const {
    return std::binary_search(FBaseline.begin(), FBaseline.end(), index);
}

void TMinuteGraph::getOptimizedLineData(QVector<QCPGraphData> *lineData,
                                        const QCPGraphDataContainer::const_iterator &begin,
                                        const QCPGraphDataContainer::const_iterator &end) const {
    if (!lineData)
        return;
    const QCPAxis *key = keyAxis();
    if (!key) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    const QCPRange range = key->range();
    // A reversed axis gives a negative difference, hence abs; an axis without width still counts
    // as one column.
    const int columns =
        std::max(1, int(std::abs(key->coordToPixel(range.upper) - key->coordToPixel(range.lower))));
    // Indexes in FChosen count from begin, not from the graph's first point.
    const QCPGraphData *points = &*begin;
    MinMaxColumns::select(
        0, end - begin, range.lower, range.upper, columns, [points](qsizetype i) { return points[i].key; },
        [points](qsizetype i) { return points[i].value; }, FChosen);
    lineData->resize(qsizetype(FChosen.size()));
    QCPGraphData *out = lineData->data();
    for (size_t i = 0; i < FChosen.size(); ++i)
        out[i] = points[FChosen[i]];
    FDrawn = qsizetype(FChosen.size());
}

} // namespace Tessmoor
