// The analysis window's chart interaction: zooming all three time axes together.
#include "TessmoorForm.h"

#include "Charts.h"
#include "QCustomPlot.h"

#include <cmath>
#include <utility>

namespace Tessmoor {

void TFormMain::zoomCharts(double fromDayCount, double toDayCount) {
    if (!std::isfinite(fromDayCount) || !std::isfinite(toDayCount))
        return;
    if (fromDayCount > toDayCount)
        std::swap(fromDayCount, toDayCount);
    const double from = Charts::toChartTime(fromDayCount);
    const double to = Charts::toChartTime(toDayCount);
    for (QCustomPlot *chart : {ChartStrength, ChartPDOP, ChartMode}) {
        Charts::setAutomatic(chart->xAxis, false);
        chart->xAxis->setRange(from, to);
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

} // namespace Tessmoor
