#include "MinuteGraph.h"

#include "MinMaxColumns.h"

#include <algorithm>

namespace Tessmoor {

TMinuteGraph::TMinuteGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {
    setAdaptiveSampling(false); // this class condenses, exactly by pixel column
}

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
    auto baseline = std::lower_bound(FBaseline.begin(), FBaseline.end(), qsizetype(&*first - begin));
    for (const QCPGraphData *p = &*first, *end = p + (last - first); p != end; ++p) {
        const qsizetype index = p - begin;
        while (baseline != FBaseline.end() && *baseline < index)
            ++baseline;
        if (baseline != FBaseline.end() && *baseline == index)
            continue;
        if (p->key < lower || p->key > upper)
            continue;
        const qsizetype c = std::min<qsizetype>(columns - 1, qsizetype((p->key - lower) * scale));
        TColumn &column = result[size_t(c)];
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
    // Each run of columns with values is one band and one line; a column without is a break.
    QPolygonF band, line;
    qsizetype drawn = 0;
    auto flush = [&] {
        if (line.isEmpty())
            return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(bandColour());
        // On whole pixel columns: no smoothing needed, and a month's bands cost a day's.
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawPolygon(band);
        painter->setRenderHint(QPainter::Antialiasing, smooth);
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        if (line.size() == 1)
            painter->drawPoint(line.first());
        else
            painter->drawPolyline(line);
        drawn += line.size();
        band.clear();
        line.clear();
    };
    QList<QPointF> lower;
    for (int c = 0; c < columns; ++c) {
        const TColumn &cell = cells[size_t(c)];
        if (cell.count == 0) {
            band += QList<QPointF>(lower.crbegin(), lower.crend());
            lower.clear();
            flush();
            continue;
        }
        const double x = left + c + 0.5;
        // The band spans at least a pixel, so that a steady value still shows its column.
        double top = value->coordToPixel(cell.highest), bottom = value->coordToPixel(cell.lowest);
        if (std::abs(bottom - top) < 1)
            top = bottom - (bottom > top ? 1 : -1);
        band << QPointF(x - 0.5, top) << QPointF(x + 0.5, top);
        lower << QPointF(x - 0.5, bottom) << QPointF(x + 0.5, bottom);
        line << QPointF(x, value->coordToPixel(cell.mean));
    }
    band += QList<QPointF>(lower.crbegin(), lower.crend());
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
