/*
 * Lets the user explore one chart along its time axis and keeps a readout at the cursor. The mouse
 * handlers let the base chart act first, compare the time range before and after, signal a change
 * made by the user, and only then refresh the readout, so its text is made from the new range. The
 * readout's layer, line and text are created at the first showing and afterwards only moved, shown
 * or hidden. A null FReadoutText means that none of the three exists yet.
 */
#include "TimeChart.h"

#include "ChartReadout.h"

#include <QContextMenuEvent>

#include <optional>

namespace Tessmoor {
namespace {
const char *const ReadoutLayerName = "readout";

// Finds the neighbours on both sides of the key by the container's sorted search and returns the
// closer one, or nothing for an empty series. A key beyond either end gets the end point. On a tie
// the earlier point wins: for points at 10 and 11, key 10.5 gives 10.
std::optional<QCPGraphData> nearestPoint(const QCPGraph *series, double key) {
    const QSharedPointer<QCPGraphDataContainer> data = series->data();
    if (data->isEmpty())
        return std::nullopt;
    auto above = data->findBegin(key, false); // the first point at or after the key
    // This check must come before any use of `above`, since the end iterator has no point to read.
    if (above == data->constEnd())
        return *(above - 1);
    if (above == data->constBegin())
        return *above;
    const auto below = above - 1;
    return key - below->key <= above->key - key ? *below : *above;
}

// The text that the series' axis shows for this value (fix type, lock mode), if any.
QString axisLabel(const QCPGraph *series, double value) {
    const auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(series->valueAxis()->ticker());
    if (!ticker)
        return {};
    // The lookup needs an exact match: with labels at 2 and 3, a value of 2.5 gets no text.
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

// The signal comes only from comparing ranges around the base handler, so a range set by code
// elsewhere does not raise it.
void TTimeChart::wheelEvent(QWheelEvent *event) {
    const QCPRange before = xAxis->range();
    QCustomPlot::wheelEvent(event);
    if (xAxis->range() != before)
        Q_EMIT userRangeChanged();
    showReadout(event->position());
}

void TTimeChart::mouseMoveEvent(QMouseEvent *event) {
    const QCPRange before = xAxis->range();
    QCustomPlot::mouseMoveEvent(event);
    if (xAxis->range() != before)
        Q_EMIT userRangeChanged();
    showReadout(event->position());
}

// Only a left double-click inside the axis rectangle counts; one on the tick labels or margins
// asks for nothing.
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
    // The position is translated into the parent's coordinates, while the global position stays as
    // it was.
    QContextMenuEvent forwarded(event->reason(), mapTo(parent, event->pos()), event->globalPos(),
                                event->modifiers());
    QCoreApplication::sendEvent(parent, &forwarded);
    // The parent's answer is copied back, so the original event counts as handled only if the
    // parent handled it.
    event->setAccepted(forwarded.isAccepted());
}

// Must run once per chart, as layer names are unique within it. The chart owns the layer and both
// items, so nothing here deletes them.
void TTimeChart::createReadout() {
    // A layer of its own, drawn into its own buffer: following the cursor redraws only it.
    addLayer(QLatin1String(ReadoutLayerName), layer(layerCount() - 1), QCustomPlot::limAbove);
    FReadoutLayer = layer(QLatin1String(ReadoutLayerName));
    FReadoutLayer->setMode(QCPLayer::lmBuffered);

    FReadoutLine = new QCPItemLine(this);
    FReadoutLine->setLayer(FReadoutLayer);
    FReadoutLine->setPen(QPen(QColor(0, 0, 0, 140), 1, Qt::DashLine));
    // Across, the ends follow the time axis; down, they are fractions of the plot's height, so the
    // line spans the plot whatever the value axis shows.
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

void TTimeChart::showReadout(const QPointF &position) {
    const QCPGraph *anchor = nullptr;
    // The first series with data sets the key; the others follow it.
    for (int i = 0; i < graphCount() && !anchor; ++i)
        if (!graph(i)->data()->isEmpty())
            anchor = graph(i);
    if (!anchor || !axisRect()->rect().contains(position.toPoint())) {
        hideReadout();
        return;
    }
    // The readout stands at the minute point nearest the cursor, with every series' value there.
    const double key = nearestPoint(anchor, xAxis->pixelToCoord(position.x()))->key;
    QList<ChartReadout::TValue> values;
    // Each series gives its own point nearest the key, which may lie at another time if its points
    // differ; an empty series is left out.
    for (int i = 0; i < graphCount(); ++i)
        if (const auto point = nearestPoint(graph(i), key))
            values.append({graph(i)->name(), point->value, axisLabel(graph(i), point->value)});
    const QCPRange range = xAxis->range();

    if (!FReadoutText)
        createReadout();
    FReadoutLine->start->setCoords(key, 0);
    FReadoutLine->end->setCoords(key, 1);
    FReadoutText->setText(ChartReadout::text(key, range.lower, range.upper, values, locale()));
    // Beside the line, on the side with more room.
    const bool leftHalf = xAxis->coordToPixel(key) < axisRect()->center().x();
    // Left alignment puts the text's left edge on the line, so it extends to the right, and the
    // other way round in the right half.
    FReadoutText->setPositionAlignment(Qt::AlignTop | (leftHalf ? Qt::AlignLeft : Qt::AlignRight));
    FReadoutText->position->setCoords(key, 0);
    FReadoutLine->setVisible(true);
    FReadoutText->setVisible(true);
    FReadoutLayer->replot();
}

// Returns early when nothing is shown, which spares a redraw for each mouse move outside the plot.
void TTimeChart::hideReadout() {
    if (!FReadoutText || !FReadoutText->visible())
        return;
    FReadoutLine->setVisible(false);
    FReadoutText->setVisible(false);
    FReadoutLayer->replot();
}

} // namespace Tessmoor
