/*
 * Builds three time charts, keeps pointers to them and their graphs, and fills or empties them
 * together. A load runs through apply(): points, gap bands and day range go in first, then
 * arrange() sets labels and evens out the margins, and the fix axis is fixed last. clear() takes a
 * shorter way that leaves labels, title and margins as they were. The chart order set in the
 * constructor is what the accessors, stack() and arrange() rely on.
 */
#include "ChartSet.h"

#include "Charts.h"
#include "EventList.h"
#include "GapBands.h"
#include "SpacedLabels.h"
#include "TimeChart.h"

#include "QCustomPlot.h"

#include <limits>

namespace Tessmoor {
namespace {
const QColor StrengthColour(0, 128, 255);
const QColor NumGoodColour(0, 64, 0);
const QColor FixColour(0, 128, 0);
const QColor PdopColour(128, 0, 128);
const QColor SignalColour(0, 128, 0);
const QColor ModeColour(0, 128, 192);

QString modeTitle(bool controlMode) {
    return controlMode
               ? QStringLiteral("Percent satellites with signal and lock mode (Inactive/control)")
               : QStringLiteral("Percent satellites with signal and lock mode (Inactive/coarse/fine)");
}
} // namespace

// The charts are children of `parent`, which deletes them, so the set must not be used once the
// parent is gone.
TChartSet::TChartSet(QWidget *parent) {
    QCustomPlot *strength = new TTimeChart(parent);
    strength->setObjectName(QStringLiteral("ChartStrength"));
    Charts::setup(strength,
                  QStringLiteral("Average signal strength and number of good satellites (signal >= 4)"));
    // The order in which series are added counts: arrange() finds the fix series as graph(2) of
    // this chart, and the mode series as graph(1) of the mode chart, to colour their axis labels.
    FSeries[SeriesStrength] = Charts::addSeries(strength, QStringLiteral("Strength"), StrengthColour, false);
    FSeries[SeriesNumGood] = Charts::addSeries(strength, QStringLiteral("Num good"), NumGoodColour, false);
    FSeries[SeriesFix] = Charts::addSeries(strength, QStringLiteral("2D/3D fix"), FixColour, true);
    strength->yAxis->setRange(0, 10);
    Charts::setAutomatic(strength->yAxis2, true);
    SpacedLabels::attach(strength->yAxis2);

    QCustomPlot *pdop = new TTimeChart(parent);
    pdop->setObjectName(QStringLiteral("ChartPDOP"));
    Charts::setup(pdop, QStringLiteral("Dilution of precision (PDOP) - smaller is better"), 71);
    FSeries[SeriesPdop] = Charts::addSeries(pdop, QStringLiteral("PDOP"), PdopColour, false);
    pdop->yAxis->setTickLabelColor(PdopColour);
    Charts::setAutomatic(pdop->yAxis, true);

    QCustomPlot *mode = new TTimeChart(parent);
    mode->setObjectName(QStringLiteral("ChartMode"));
    Charts::setup(mode, modeTitle(false));
    FSeries[SeriesSignal] = Charts::addSeries(mode, QStringLiteral("Signal"), SignalColour, false);
    FSeries[SeriesMode] = Charts::addSeries(mode, QStringLiteral("Mode"), ModeColour, true);
    mode->yAxis->setTickLabelColor(SignalColour);
    mode->yAxis->setRange(0, 100);
    mode->yAxis2->setRange(0, 100);
    mode->yAxis2->setTickLengthIn(0);
    // "Inactive", "Coarse" and "Fine" lie a tenth of the height apart: too close in a short chart.
    SpacedLabels::attach(mode->yAxis2);

    // strength(), pdop() and mode() read this array by position, and stack() places the charts in
    // the same order.
    FCharts = {strength, pdop, mode};
}

void TChartSet::apply(const TAnalysisResult &result) {
    // The time axis stays automatic if the result has no shown days; otherwise the day range below
    // replaces this.
    for (QCustomPlot *chart : FCharts)
        Charts::setAutomatic(chart->xAxis, true);
    // The constructor leaves this axis automatic; from the first load on it is fixed at 0 to 10,
    // so higher values lie outside the plot.
    Charts::setAutomatic(pdop()->yAxis, false);
    pdop()->yAxis->setRangeLower(0);
    pdop()->yAxis->setRangeUpper(10);

    // Graphs and result series share one index, so both arrays must keep the order of
    // TSeriesIndex.
    for (int i = 0; i < SeriesCount; ++i)
        Charts::setPoints(FSeries[i], result.series[i]);
    const QList<TEvent> gaps = result.timeLines.gaps();
    QList<QCPRange> gapSpans;
    for (const TEvent &gap : gaps)
        gapSpans.append(
            {Charts::toChartTime(eventDayCount(gap.start)), Charts::toChartTime(eventDayCount(gap.end))});
    const QList<TEvent> silences = result.timeLines.silences();
    for (QCustomPlot *chart : FCharts) {
        GapBands::show(chart, gaps, silences);
        // The cast holds because the constructor makes every chart in the array as a TTimeChart.
        static_cast<TTimeChart *>(chart)->setGaps(gapSpans);
    }

    if (const TDaySpan days = shownDays(result); days.first != 0)
        for (QCustomPlot *chart : FCharts)
            Charts::setDayRange(chart, days.first, days.last);
    arrange(result.controlMode);

    // The fix axis takes the left axis's upper end, so both scales start at 0 and match. With the
    // left axis at 0 to 10, "2D" at 0.8 sits 8% up and "3D" at 1.6 sits 16% up.
    QCPAxis *fixAxis = strength()->yAxis2;
    Charts::setAutomatic(fixAxis, false);
    fixAxis->setRangeLower(0);
    fixAxis->setRangeUpper(strength()->yAxis->range().upper);
    for (QCustomPlot *chart : FCharts)
        chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartSet::clear(double day) {
    for (QCPGraph *graph : FSeries)
        Charts::setPoints(graph, {});
    for (QCustomPlot *chart : FCharts) {
        GapBands::show(chart, {});
        static_cast<TTimeChart *>(chart)->setGaps({});
        // The same day as first and last gives a range of that single day.
        Charts::setDayRange(chart, day, day);
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

// With top 0 and height 200 the charts start at 0, 200 and 400.
void TChartSet::stack(int left, int top, int width, int height) {
    for (int i = 0; i < 3; ++i)
        FCharts[i]->setGeometry(left, top + i * height, width, height);
}

void TChartSet::arrange(bool controlMode) {
    Charts::setCustomLabels(
        strength()->yAxis2,
        {{0, QStringLiteral("  No fix")}, {0.8, QStringLiteral("  2D")}, {1.6, QStringLiteral("  3D")}},
        strength()->graph(2)->pen().color());
    // The labels stand at values on the 0 to 100 axis: "Control" takes the height that "Fine" has
    // in the other mode, and there is no label at 10 then.
    QList<std::pair<double, QString>> modeLabels{{0, QStringLiteral("  Inactive")}};
    if (controlMode)
        modeLabels.append({20, QStringLiteral("  Control")});
    else
        modeLabels.append({{10, QStringLiteral("  Coarse")}, {20, QStringLiteral("  Fine")}});
    Charts::setCustomLabels(mode()->yAxis2, modeLabels, mode()->graph(1)->pen().color());
    Charts::setTitle(mode(), modeTitle(controlMode));

    // New labels can change the width an axis needs, so the charts are drawn at once, before their
    // plot edges are measured below.
    for (QCustomPlot *chart : {mode(), pdop(), strength()})
        Charts::redrawNow(chart);

    // Margins only grow, until the plot rectangles start and end at the same x.
    int left = 0;
    // Starting from the largest int lets the first chart set the right edge; the innermost edge on
    // each side becomes the target.
    int right = std::numeric_limits<int>::max();
    for (QCustomPlot *chart : FCharts) {
        left = std::max(left, Charts::plotLeft(chart));
        right = std::min(right, Charts::plotRight(chart));
    }
    // With left edges at 40, 55 and 48 the target is 55, so the margins grow by 15, 0 and 7. A
    // chart that already fits on both sides is not replotted.
    for (QCustomPlot *chart : FCharts) {
        bool changed = false;
        if (const int d = left - Charts::plotLeft(chart); d > 0) {
            Charts::growLeftMargin(chart, d);
            changed = true;
        }
        if (const int d = Charts::plotRight(chart) - right; d > 0) {
            Charts::growRightMargin(chart, d);
            changed = true;
        }
        if (changed)
            chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TChartSet::redrawNow() {
    for (QCustomPlot *chart : FCharts)
        Charts::redrawNow(chart);
}

} // namespace Tessmoor
