#include "MinuteGraph.h"

#include "MinMaxColumns.h"

#include <algorithm>

namespace Tessmoor {

TMinuteGraph::TMinuteGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {
    setAdaptiveSampling(false); // this class condenses, exactly by pixel column
}

void TMinuteGraph::setMinutes(const QVector<double> &keys, const QVector<double> &values,
                              std::vector<qsizetype> baseline) {
    setData(keys, values, true);
    FBaseline = std::move(baseline);
    FPyramid = TColumnPyramid(values.size(), FBaseline, [&values](qsizetype i) { return values[i]; });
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
    const QSharedPointer<QCPGraphDataContainer> points = data();
    if (columns < 1 || !(upper > lower) || points->isEmpty() || points->size() != FPyramid.size())
        return result;
    const QCPGraphData *begin = &*points->constBegin();
    const qsizetype first = points->findBegin(lower, false) - points->constBegin();
    const qsizetype last = points->findEnd(upper, false) - points->constBegin();
    const double scale = columns / (upper - lower);
    auto columnOf = [&](qsizetype i) {
        return std::min<qsizetype>(columns - 1, qsizetype((begin[i].key - lower) * scale));
    };
    // Each column's points lie between two searches for its edges; the pyramid sums them.
    qsizetype from = first;
    for (int c = 0; c < columns && from < last; ++c) {
        qsizetype to = last;
        if (c + 1 < columns) {
            qsizetype lo = from, hi = last;
            while (lo < hi) {
                const qsizetype mid = lo + (hi - lo) / 2;
                if (columnOf(mid) <= c)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            to = lo;
        }
        if (const TColumnPyramid::TSummary s =
                FPyramid.over(from, to, [begin](qsizetype i) { return begin[i].value; });
            s.count > 0)
            result[size_t(c)] = {s.sum / double(s.count), s.lowest, s.highest, s.count};
        from = to;
    }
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
    drawColumns(painter, left, columnsOf(range.lower, range.upper, columns));
}

// Each column's band fills the pixels from its lowest to its highest value's, both included,
// so that a steady value still shows its column; then one line runs through the columns'
// means, broken where a column has no values. As on the chart's own lines, a whole
// coordinate is a pixel's centre. On a raster target the bands are written into an image
// drawn in one step: as rectangles of their own, each tall one would cost the raster engine
// a hand-over to its fill threads.
void TMinuteGraph::drawColumns(QCPPainter *painter, double left, const std::vector<TColumn> &cells) {
    const QCPAxis *value = valueAxis();
    const int columns = int(cells.size());
    const int x0 = qRound(left);
    auto rows = [&](const TColumn &cell) {
        const double top = value->coordToPixel(cell.highest), bottom = value->coordToPixel(cell.lowest);
        return std::pair{qRound(std::min(top, bottom)), qRound(std::max(top, bottom)) + 1};
    };
    const QColor band = bandColour();
    const int device = painter->device() ? painter->device()->devType() : 0;
    const bool raster = (device == QInternal::Image || device == QInternal::Pixmap) &&
                        painter->worldTransform().type() <= QTransform::TxTranslate;
    // Whole pixels: the chart painter's half-pixel shift for smoothed lines goes with the smoothing.
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setAntialiasing(false);
    if (raster) {
        // At the target's own resolution, so that it is copied, never scaled (a scaled copy
        // costs as much as the rectangles).
        const qreal ratio = std::max<qreal>(1, painter->device()->devicePixelRatio());
        const auto device = [ratio](int logical) { return qRound(logical * ratio); };
        const QRect clip = clipRect();
        const QSize size(std::max(1, device(columns)), std::max(1, device(clip.height())));
        if (FBandImage.size() != size)
            FBandImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
        FBandImage.setDevicePixelRatio(ratio);
        FBandImage.fill(Qt::transparent);
        const QRgb colour = qPremultiply(band.rgba());
        const qsizetype stride = FBandImage.bytesPerLine() / qsizetype(sizeof(QRgb));
        auto *pixels = reinterpret_cast<QRgb *>(FBandImage.bits());
        for (int c = 0; c < columns; ++c) {
            if (cells[size_t(c)].count == 0)
                continue;
            const auto [y0, y1] = rows(cells[size_t(c)]);
            const int from = std::max(device(y0 - clip.top()), 0),
                      to = std::min(device(y1 - clip.top()), size.height());
            for (int y = from; y < to; ++y)
                for (int x = device(c), end = device(c + 1); x < end; ++x)
                    pixels[y * stride + x] = colour;
        }
        painter->drawImage(QPoint(x0, clip.top()), FBandImage);
    } else {
        // Vector targets (a picture, a PDF) keep the rectangles, on the same pixels.
        for (int c = 0; c < columns; ++c)
            if (cells[size_t(c)].count > 0) {
                const auto [y0, y1] = rows(cells[size_t(c)]);
                painter->fillRect(QRect(x0 + c, y0, 1, y1 - y0), band);
            }
    }

    painter->setAntialiasing(antialiased);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    QVector<QPointF> line;
    qsizetype drawn = 0;
    // As the chart draws its own lines: segment by segment where it may (a long zigzag
    // stroked as one costs many times more, with a wider pen on a high-density screen).
    auto flush = [&] {
        if (line.size() == 1)
            painter->drawPoint(line.first());
        else if (line.size() > 1)
            drawPolyline(painter, line);
        drawn += line.size();
        line.clear();
    };
    for (int c = 0; c < columns; ++c) {
        const TColumn &cell = cells[size_t(c)];
        if (cell.count == 0)
            flush();
        else
            line << QPointF(x0 + c, value->coordToPixel(cell.mean));
    }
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
