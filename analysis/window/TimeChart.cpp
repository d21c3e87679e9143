#include "TimeChart.h"

#include "ChartReadout.h"
#include "MinuteGraph.h"

#include <QContextMenuEvent>

#include <algorithm>
#include <cmath>

#include <optional>

namespace Tessmoor {
namespace {
const char *const ReadoutLayerName = "readout";

// The point nearest the key that is a value of the receiver's, not a baseline point the gap
// rule added; at one key with several points, the last such.
std::optional<QCPGraphData> nearestPoint(const QCPGraph *series, double key) {
    const QSharedPointer<QCPGraphDataContainer> data = series->data();
    const auto *minutes = qobject_cast<const TMinuteGraph *>(series);
    auto isValue = [&](qsizetype i) { return !minutes || !minutes->isBaselinePoint(i); };
    const qsizetype n = data->size();
    const qsizetype above = data->findBegin(key, false) - data->constBegin(); // first at or after
    qsizetype after = above;
    while (after < n && !isValue(after))
        ++after;
    qsizetype before = above - 1;
    while (before >= 0 && !isValue(before))
        --before;
    if (after < n) {
        // The last value point at that same key.
        while (after + 1 < n && data->at(after + 1)->key == data->at(after)->key && isValue(after + 1))
            ++after;
    }
    if (before < 0 && after >= n)
        return std::nullopt;
    if (before < 0)
        return *data->at(after);
    if (after >= n)
        return *data->at(before);
    return key - data->at(before)->key <= data->at(after)->key - key ? *data->at(before) : *data->at(after);
}

// The text that the series' axis shows for this value (fix type, lock mode), if any.
QString axisLabel(const QCPGraph *series, double value) {
    const auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(series->valueAxis()->ticker());
    if (!ticker)
        return {};
    const auto it = ticker->ticks().constFind(value);
    return it == ticker->ticks().constEnd() ? QString() : it.value();
}
} // namespace

TTimeChart::TTimeChart(QWidget *parent) : QCustomPlot(parent) {
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    setMouseTracking(true); // the readout follows the cursor without a button held
}

QString TTimeChart::readoutText() const {
    return FReadoutText && FReadoutText->visible() ? FReadoutText->text() : QString();
}

// The time axis zooms about the cursor as the chart component's own wheel zoom does, but
// the redraw is queued with the other charts' instead of drawn at once and again after them.
void TTimeChart::wheelEvent(QWheelEvent *event) {
    const QPointF at = event->position();
    if (!axisRect()->rect().contains(at.toPoint()) || event->angleDelta().y() == 0) {
        QCustomPlot::wheelEvent(event);
        return;
    }
    event->accept();
    const QCPRange before = xAxis->range();
    const double steps = event->angleDelta().y() / 120.0;
    xAxis->scaleRange(std::pow(axisRect()->rangeZoomFactor(Qt::Horizontal), steps),
                      xAxis->pixelToCoord(at.x()));
    if (xAxis->range() != before)
        Q_EMIT userRangeChanged();
    replot(QCustomPlot::rpQueuedReplot);
    showReadout(at);
}

void TTimeChart::mouseMoveEvent(QMouseEvent *event) {
    const QCPRange before = xAxis->range();
    QCustomPlot::mouseMoveEvent(event);
    if (xAxis->range() != before)
        Q_EMIT userRangeChanged();
    showReadout(event->position());
}

void TTimeChart::mouseDoubleClickEvent(QMouseEvent *event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && axisRect()->rect().contains(event->position().toPoint()))
        Q_EMIT resetRequested();
}

void TTimeChart::leaveEvent(QEvent *event) {
    QCustomPlot::leaveEvent(event);
    hideReadout();
}

// The chart component keeps mouse events from its parents; the window's context menu
// belongs on the charts too, so the request goes on to the parent.
void TTimeChart::contextMenuEvent(QContextMenuEvent *event) {
    QWidget *parent = parentWidget();
    if (!parent) {
        event->ignore();
        return;
    }
    QContextMenuEvent forwarded(event->reason(), mapTo(parent, event->pos()), event->globalPos(),
                                event->modifiers());
    QCoreApplication::sendEvent(parent, &forwarded);
    event->setAccepted(forwarded.isAccepted());
}

void TTimeChart::createReadout() {
    // A layer of its own, drawn into its own buffer: following the cursor redraws only it.
    addLayer(QLatin1String(ReadoutLayerName), layer(layerCount() - 1), QCustomPlot::limAbove);
    FReadoutLayer = layer(QLatin1String(ReadoutLayerName));
    FReadoutLayer->setMode(QCPLayer::lmBuffered);

    FReadoutLine = new QCPItemLine(this);
    FReadoutLine->setLayer(FReadoutLayer);
    FReadoutLine->setPen(QPen(QColor(0, 0, 0, 140), 1, Qt::DashLine));
    for (QCPItemPosition *end : {FReadoutLine->start, FReadoutLine->end}) {
        end->setAxes(xAxis, yAxis);
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }

    FReadoutText = new QCPItemText(this);
    FReadoutText->setLayer(FReadoutLayer);
    FReadoutText->position->setAxes(xAxis, yAxis);
    FReadoutText->position->setTypeX(QCPItemPosition::ptPlotCoords);
    FReadoutText->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    FReadoutText->position->setCoords(0, 0);
    FReadoutText->setPadding(QMargins(3, 1, 3, 1));
    FReadoutText->setBrush(QColor(255, 255, 255, 230));
    FReadoutText->setPen(QPen(QColor(160, 160, 160)));
    QFont font = xAxis->tickLabelFont();
    font.setPixelSize(10);
    FReadoutText->setFont(font);
}

void TTimeChart::setGaps(QList<QCPRange> gaps) {
    FGaps = std::move(gaps);
}

void TTimeChart::showReadout(const QPointF &position) {
    const QCPGraph *anchor = nullptr;
    for (int i = 0; i < graphCount() && !anchor; ++i)
        if (!graph(i)->data()->isEmpty())
            anchor = graph(i);
    if (!anchor || !axisRect()->rect().contains(position.toPoint())) {
        hideReadout();
        return;
    }
    const QCPRange range = xAxis->range();
    const double cursor = xAxis->pixelToCoord(position.x());
    // Over a gap the series stand at their baselines, which are no values: the gap is said.
    for (const QCPRange &gap : std::as_const(FGaps))
        if (gap.contains(cursor)) {
            placeReadout(cursor,
                         ChartReadout::gapText(gap.lower, gap.upper, range.lower, range.upper, locale()));
            return;
        }
    // A period drawn at its own scale: the readout names the column's span and its figures.
    if (const auto *minutes = qobject_cast<const TMinuteGraph *>(anchor); minutes && minutes->drewColumns()) {
        const double left = xAxis->coordToPixel(range.lower);
        const int columns = std::max(1, int(std::abs(xAxis->coordToPixel(range.upper) - left)));
        const double width = (range.upper - range.lower) / columns;
        const int column = std::clamp(int(std::floor(position.x() - left)), 0, columns - 1);
        const double from = range.lower + column * width, to = from + width;
        QList<ChartReadout::TColumnValue> values;
        for (int i = 0; i < graphCount(); ++i)
            if (const auto *series = qobject_cast<const TMinuteGraph *>(graph(i))) {
                const TMinuteGraph::TColumn cell = series->columnsOf(from, to, 1).front();
                if (cell.count > 0)
                    values.append({series->name(), cell.mean, cell.lowest, cell.highest,
                                   axisLabel(series, cell.lowest), axisLabel(series, cell.highest)});
            }
        placeReadout((from + to) / 2,
                     ChartReadout::columnText(from, to, range.lower, range.upper, values, locale()));
        return;
    }
    // The readout stands at the minute point nearest the cursor, with every series' value there.
    const std::optional<QCPGraphData> nearest = nearestPoint(anchor, cursor);
    if (!nearest) {
        hideReadout();
        return;
    }
    const double key = nearest->key;
    QList<ChartReadout::TValue> values;
    for (int i = 0; i < graphCount(); ++i)
        if (const auto point = nearestPoint(graph(i), key))
            values.append({graph(i)->name(), point->value, axisLabel(graph(i), point->value)});
    placeReadout(key, ChartReadout::text(key, range.lower, range.upper, values, locale()));
}

void TTimeChart::placeReadout(double key, const QString &text) {
    if (!FReadoutText)
        createReadout();
    FReadoutLine->start->setCoords(key, 0);
    FReadoutLine->end->setCoords(key, 1);
    FReadoutText->setText(text);
    // Beside the line, on the side with more room.
    const bool leftHalf = xAxis->coordToPixel(key) < axisRect()->center().x();
    FReadoutText->setPositionAlignment(Qt::AlignTop | (leftHalf ? Qt::AlignLeft : Qt::AlignRight));
    FReadoutText->position->setCoords(key, 0);
    FReadoutLine->setVisible(true);
    FReadoutText->setVisible(true);
    FReadoutLayer->replot();
}

void TTimeChart::hideReadout() {
    if (!FReadoutText || !FReadoutText->visible())
        return;
    FReadoutLine->setVisible(false);
    FReadoutText->setVisible(false);
    FReadoutLayer->replot();
}

} // namespace Tessmoor
