/*
 * Draws grey rectangles over the silent stretches of a chart and reads them back. The chart itself
 * holds the only record of them: each rectangle carries a marker property, by which show finds the
 * old ones and shown lists the present ones, leaving other items alone. Times go in as chart time
 * and come back as day counts. Nothing here replots, so a change appears with the chart's next
 * replot.
 */
#include "GapBands.h"

#include "Charts.h"
#include "EventList.h"

#include "QCustomPlot.h"

namespace Tessmoor::GapBands {

namespace {
const char *const BandProperty = "tessmoorGapBand";
const QColor BandColour(226, 226, 226);
} // namespace

void show(QCustomPlot *chart, const QList<TEvent> &gaps) {
    // Runs from the last item down, because removing one shifts the indices of those after it.
    for (int i = chart->itemCount() - 1; i >= 0; --i)
        if (chart->item(i)->property(BandProperty).toBool())
            chart->removeItem(i);
    // Above the grid, below the series.
    QCPLayer *layer = chart->layer(QStringLiteral("grid"));
    for (const TEvent &gap : gaps) {
        auto *band = new QCPItemRect(chart);
        band->setProperty(BandProperty, true);
        band->setLayer(layer);
        band->setPen(Qt::NoPen);
        band->setBrush(BandColour);
        band->setSelectable(false);
        // Horizontally a corner follows the time axis through zooming and scrolling. Vertically it
        // is a share of the axis rectangle, 0 at the top and 1 at the bottom, so a band fills the
        // full height whatever the value range.
        for (QCPItemPosition *corner : {band->topLeft, band->bottomRight}) {
            corner->setTypeX(QCPItemPosition::ptPlotCoords);
            corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        band->topLeft->setCoords(Charts::toChartTime(eventDayCount(gap.start)), 0);
        band->bottomRight->setCoords(Charts::toChartTime(eventDayCount(gap.end)), 1);
    }
}

QList<std::pair<double, double>> shown(const QCustomPlot *chart) {
    QList<std::pair<double, double>> bands;
    for (int i = 0; i < chart->itemCount(); ++i)
        if (const auto *band = qobject_cast<const QCPItemRect *>(chart->item(i));
            band && band->property(BandProperty).toBool())
            bands.append({Charts::toDayCount(band->topLeft->coords().x()),
                          Charts::toDayCount(band->bottomRight->coords().x())});
    return bands;
}

} // namespace Tessmoor::GapBands
