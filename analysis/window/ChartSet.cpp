#include "ChartSet.h"

#include "Charts.h"
#include "EventList.h"
#include "GapBands.h"
#include "SpacedLabels.h"
#include "TimeChart.h"

#include "QCustomPlot.h"

#include <limits>
#include <optional>

namespace Tessmoor {
namespace {
using TLabels = QList<std::pair<double, QString>>;

// How one chart looks and how a load sets its axes.
struct TChartForm {
    const char *name;
    QString (*title)(bool controlMode);
    int legendGap;                            // pixels between plot and legend; -1 keeps the component's own
    std::optional<QCPRange> leftRange;        // fixed for the whole run; else automatic
    std::optional<QCPRange> leftLoadRange;    // fixed by each load
    std::optional<TSeriesIndex> leftColourOf; // the left labels in this series' colour
    std::optional<QCPRange> rightRange;       // fixed for the whole run; else automatic
    bool rightFollowsLeft;                    // each load fixes it at 0 to the left's maximum
    bool rightInnerTicks;
    TLabels (*rightLabels)(bool controlMode); // custom labels only, in the colour of:
    std::optional<TSeriesIndex> rightColourOf;
};

QString modeTitle(bool controlMode) {
    return controlMode
               ? QStringLiteral("Percent satellites with signal and lock mode (Inactive/control)")
               : QStringLiteral("Percent satellites with signal and lock mode (Inactive/coarse/fine)");
}

TLabels fixLabels(bool) {
    return {{0, QStringLiteral("  No fix")}, {0.8, QStringLiteral("  2D")}, {1.6, QStringLiteral("  3D")}};
}

TLabels modeLabels(bool controlMode) {
    TLabels labels{{0, QStringLiteral("  Inactive")}};
    if (controlMode)
        labels.append({20, QStringLiteral("  Control")});
    else
        labels.append({{10, QStringLiteral("  Coarse")}, {20, QStringLiteral("  Fine")}});
    return labels;
}

// Top to bottom.
const std::array<TChartForm, ChartCount> ChartForms{{
    {"ChartStrength",
     [](bool) {
         return QStringLiteral("Average signal strength and number of good satellites (signal >= 4)");
     },
     -1, QCPRange(0, 10), std::nullopt, std::nullopt, std::nullopt, true, true, fixLabels, SeriesFix},
    {"ChartPDOP", [](bool) { return QStringLiteral("Dilution of precision (PDOP) - smaller is better"); }, 71,
     std::nullopt, QCPRange(0, 10), SeriesPdop, std::nullopt, false, true, nullptr, std::nullopt},
    {"ChartMode", modeTitle, -1, QCPRange(0, 100), std::nullopt, SeriesSignal, QCPRange(0, 100), false, false,
     modeLabels, SeriesMode},
}};

// The series in visiting order (TSeriesIndex): the chart each is drawn on, in this order
// within it, its colour and its axis. Titles and baselines are the analysis' own.
struct TSeriesForm {
    TChartIndex chart;
    QColor colour;
    bool rightAxis;
};
const std::array<TSeriesForm, SeriesCount> SeriesForms{{
    {ChartStrengthIndex, QColor(0, 128, 255), false}, // Strength
    {ChartStrengthIndex, QColor(0, 64, 0), false},    // Num good
    {ChartStrengthIndex, QColor(0, 128, 0), true},    // 2D/3D fix
    {ChartPdopIndex, QColor(128, 0, 128), false},     // PDOP
    {ChartModeIndex, QColor(0, 128, 0), false},       // Signal
    {ChartModeIndex, QColor(0, 128, 192), true},      // Mode
}};
} // namespace

TChartSet::TChartSet(QWidget *parent) {
    for (int c = 0; c < ChartCount; ++c) {
        const TChartForm &form = ChartForms[size_t(c)];
        QCustomPlot *chart = new TTimeChart(parent);
        chart->setObjectName(QLatin1String(form.name));
        Charts::setup(chart, form.title(false), form.legendGap);
        FCharts[size_t(c)] = chart;
    }
    for (int s = 0; s < SeriesCount; ++s) {
        const TSeriesForm &form = SeriesForms[size_t(s)];
        FSeries[size_t(s)] =
            Charts::addSeries(FCharts[form.chart], seriesTitle(TSeriesIndex(s)), form.colour, form.rightAxis);
    }
    for (int c = 0; c < ChartCount; ++c) {
        const TChartForm &form = ChartForms[size_t(c)];
        QCustomPlot *chart = FCharts[size_t(c)];
        if (form.leftRange)
            chart->yAxis->setRange(*form.leftRange);
        else
            Charts::setAutomatic(chart->yAxis, true);
        if (form.leftColourOf)
            chart->yAxis->setTickLabelColor(SeriesForms[*form.leftColourOf].colour);
        if (form.rightRange)
            chart->yAxis2->setRange(*form.rightRange);
        else if (chart->yAxis2->visible()) // a series stands on it
            Charts::setAutomatic(chart->yAxis2, true);
        if (!form.rightInnerTicks)
            chart->yAxis2->setTickLengthIn(0);
        // Labels a tenth of the height apart ("Inactive", "Coarse", "Fine"; "3D", "2D", "No
        // fix") are too close in a short chart.
        if (form.rightLabels)
            SpacedLabels::attach(chart->yAxis2);
    }
}

QList<TTimeChart *> TChartSet::timeCharts() const {
    QList<TTimeChart *> charts;
    for (QCustomPlot *chart : FCharts)
        charts.append(static_cast<TTimeChart *>(chart));
    return charts;
}

void TChartSet::apply(const TAnalysisResult &result) {
    for (int c = 0; c < ChartCount; ++c) {
        Charts::setAutomatic(FCharts[size_t(c)]->xAxis, true);
        if (const std::optional<QCPRange> &range = ChartForms[size_t(c)].leftLoadRange) {
            QCPAxis *left = FCharts[size_t(c)]->yAxis;
            Charts::setAutomatic(left, false);
            left->setRangeLower(range->lower);
            left->setRangeUpper(range->upper);
        }
    }

    for (int i = 0; i < SeriesCount; ++i)
        Charts::setPoints(FSeries[size_t(i)], result.series[size_t(i)]);
    const QList<TEvent> gaps = result.timeLines.gaps();
    QList<QCPRange> gapSpans;
    for (const TEvent &gap : gaps)
        gapSpans.append(
            {Charts::toChartTime(eventDayCount(gap.start)), Charts::toChartTime(eventDayCount(gap.end))});
    const QList<TEvent> silences = result.timeLines.silences();
    for (QCustomPlot *chart : FCharts) {
        GapBands::show(chart, gaps, silences);
        static_cast<TTimeChart *>(chart)->setGaps(gapSpans);
    }

    if (const TDaySpan days = shownDays(result); days.first != 0)
        for (QCustomPlot *chart : FCharts)
            Charts::setDayRange(chart, days.first, days.last);
    arrange(result.controlMode);

    for (int c = 0; c < ChartCount; ++c)
        if (ChartForms[size_t(c)].rightFollowsLeft) {
            QCPAxis *right = FCharts[size_t(c)]->yAxis2;
            Charts::setAutomatic(right, false);
            right->setRangeLower(0);
            right->setRangeUpper(FCharts[size_t(c)]->yAxis->range().upper);
        }
    for (QCustomPlot *chart : FCharts)
        chart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartSet::clear(double day) {
    for (QCPGraph *graph : FSeries)
        Charts::setPoints(graph, {});
    for (QCustomPlot *chart : FCharts) {
        GapBands::show(chart, {});
        static_cast<TTimeChart *>(chart)->setGaps({});
        Charts::setDayRange(chart, day, day);
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TChartSet::stack(int left, int top, int width, int height) {
    for (int c = 0; c < ChartCount; ++c)
        FCharts[size_t(c)]->setGeometry(left, top + c * height, width, height);
}

void TChartSet::arrange(bool controlMode) {
    for (int c = 0; c < ChartCount; ++c) {
        const TChartForm &form = ChartForms[size_t(c)];
        if (form.rightLabels)
            Charts::setCustomLabels(FCharts[size_t(c)]->yAxis2, form.rightLabels(controlMode),
                                    FSeries[*form.rightColourOf]->pen().color());
        Charts::setTitle(FCharts[size_t(c)], form.title(controlMode));
    }

    // Bottom to top, so that each plot rectangle reflects the current labels, legend and data.
    for (auto chart = FCharts.rbegin(); chart != FCharts.rend(); ++chart)
        Charts::redrawNow(*chart);

    // Margins only grow, until the plot rectangles start and end at the same x.
    int left = 0;
    int right = std::numeric_limits<int>::max();
    for (QCustomPlot *chart : FCharts) {
        left = std::max(left, Charts::plotLeft(chart));
        right = std::min(right, Charts::plotRight(chart));
    }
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
