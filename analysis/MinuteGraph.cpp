/*
 * Draws a minute series in one of two ways, chosen at each redraw by how many points fall in view
 * per pixel column. While they are few, the base class draws and calls back into
 * getOptimizedLineData for the points of its line. Beyond that, draw has columnsOf reduce the view
 * to lowest, highest and mean per column, and paints a translucent band with the mean line over
 * it. Baseline points are left out of the columns, so a gap breaks the line there. Both ways
 * record the number of points drawn in FDrawn.
 */
#include "MinuteGraph.h"

#include "MinMaxColumns.h"

#include <algorithm>

namespace Tessmoor {

TMinuteGraph::TMinuteGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {
    setAdaptiveSampling(false); // this class condenses, exactly by pixel column
}

// Ascending order is a precondition: isBaselinePoint searches by halves and columnsOf walks the
// list once, so an unsorted list would let baseline points pass as values.
void TMinuteGraph::setBaselinePoints(std::vector<qsizetype> indexes) {
    FBaseline = std::move(indexes);
}

bool TMinuteGraph::isBaselinePoint(qsizetype index) const {
    return std::binary_search(FBaseline.begin(), FBaseline.end(), index);
}

QColor TMinuteGraph::bandColour() const {
    QColor c = pen().color();
    c.setAlpha(70);
    return c;
}

std::vector<TMinuteGraph::TColumn> TMinuteGraph::columnsOf(double lower, double upper, int columns) const {
    std::vector<TColumn> result(size_t(std::max(columns, 0)));
    // Written as a negation so that a NaN bound is refused too; an empty range would divide by
    // zero in the scale.
    if (columns < 1 || !(upper > lower))
        return result;
    const QSharedPointer<QCPGraphDataContainer> points = data();
    const auto first = points->findBegin(lower, false);
    const auto last = points->findEnd(upper, false);
    if (first == last)
        return result;
    const double scale = columns / (upper - lower);
    // The baseline indexes are sorted: one walk beside the points instead of a search each.
    const QCPGraphData *begin = &*points->constBegin();
    // Starts at the first baseline index not before the view: with indexes 3, 4, 9 and a view from
    // point 4, the walk begins at 4.
    auto baseline = std::lower_bound(FBaseline.begin(), FBaseline.end(), qsizetype(&*first - begin));
    for (const QCPGraphData *p = &*first, *end = p + (last - first); p != end; ++p) {
        const qsizetype index = p - begin;
        while (baseline != FBaseline.end() && *baseline < index)
            ++baseline;
        if (baseline != FBaseline.end() && *baseline == index)
            continue;
        if (p->key < lower || p->key > upper)
            continue;
        // With 5 columns over 0 to 10 the scale is 0.5: key 3 falls in column 1, and key 10 would
        // give 5, so it is held to the last column, 4.
        const qsizetype c = std::min<qsizetype>(columns - 1, qsizetype((p->key - lower) * scale));
        TColumn &column = result[size_t(c)];
        // The first value sets both ends, so a column of only 5 and 7 spans 5 to 7 whatever the
        // fields began with.
        if (column.count == 0) {
            column.lowest = column.highest = p->value;
        } else {
            column.lowest = std::min(column.lowest, p->value);
            column.highest = std::max(column.highest, p->value);
        }
        column.mean += p->value; // the sum until the end
        ++column.count;
    }
    for (TColumn &column : result)
        if (column.count > 0)
            column.mean /= double(column.count);
    return result;
}

void TMinuteGraph::draw(QCPPainter *painter) {
    const QCPAxis *key = keyAxis();
    const QCPAxis *value = valueAxis();
    // Reset before the early returns, so it is true only after a redraw by columns.
    FColumns = false;
    if (!key || !value || data()->isEmpty()) {
        QCPGraph::draw(painter);
        return;
    }
    const QCPRange range = key->range();
    const double left = key->coordToPixel(range.lower);
    const int columns = std::max(1, int(std::abs(key->coordToPixel(range.upper) - left)));
    const qsizetype shown = data()->findEnd(range.upper, false) - data()->findBegin(range.lower, false);
    if (shown <= qsizetype(MinMaxColumns::PointsPerColumn) * columns) {
        QCPGraph::draw(painter);
        return;
    }
    FColumns = true;
    const std::vector<TColumn> cells = columnsOf(range.lower, range.upper, columns);
    // Each column's band is a rectangle of its own, filled first; then each run of columns
    // with values is one line (a column without is a break).
    const QColor band = bandColour();
    for (int c = 0; c < columns; ++c) {
        const TColumn &cell = cells[size_t(c)];
        if (cell.count == 0)
            continue;
        // The band spans at least a pixel, so that a steady value still shows its column.
        const double top = value->coordToPixel(cell.highest), bottom = value->coordToPixel(cell.lowest);
        // Pixel positions usually run against the values, hence the sorting of the two ends; a
        // steady value at pixel 40 fills 40 to 41.
        const double low = std::min(top, bottom), high = std::max(std::max(top, bottom), low + 1);
        painter->fillRect(QRectF(left + c, low, 1, high - low), band);
    }
    QPolygonF line;
    qsizetype drawn = 0;
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    // Ends a run. A polyline needs two points, so a lone column is drawn as a dot, and an empty
    // run, as between neighbouring empty columns, draws nothing.
    auto flush = [&] {
        if (line.size() == 1)
            painter->drawPoint(line.first());
        else if (line.size() > 1)
            painter->drawPolyline(line);
        drawn += line.size();
        line.clear();
    };
    for (int c = 0; c < columns; ++c) {
        const TColumn &cell = cells[size_t(c)];
        if (cell.count == 0)
            flush();
        else
            line << QPointF(left + c + 0.5, value->coordToPixel(cell.mean));
    }
    // The last run has no empty column after it to end it.
    flush();
    FDrawn = drawn;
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
    const int columns =
        std::max(1, int(std::abs(key->coordToPixel(range.upper) - key->coordToPixel(range.lower))));
    // The chosen indexes count from `begin`, not from the start of the data, so they must be
    // looked up through this pointer.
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
