#pragma once
// The time charts of a period, built and filled in one place from two tables (the charts,
// top to bottom, and the series on them): the window shows them, and a picture (PNG,
// calendar, PDF) draws a set of its own that nobody hovers or clicks. A further chart is one
// more entry in each table.
#include "LogAnalysis.h"

#include <QList>
#include <array>

class QCustomPlot;
class QCPGraph;
class QWidget;

namespace Tessmoor {

class TTimeChart;

// The charts, top to bottom.
enum TChartIndex { ChartStrengthIndex, ChartPdopIndex, ChartModeIndex, ChartCount };

class TChartSet {
public:
    // Creates the charts (interactive time charts) as children of `parent`.
    explicit TChartSet(QWidget *parent);

    QCustomPlot *chart(TChartIndex index) const { return FCharts[index]; }
    QCustomPlot *strength() const { return FCharts[ChartStrengthIndex]; }
    QCustomPlot *pdop() const { return FCharts[ChartPdopIndex]; }
    QCustomPlot *mode() const { return FCharts[ChartModeIndex]; }
    // Top to bottom.
    const std::array<QCustomPlot *, ChartCount> &charts() const { return FCharts; }
    QList<TTimeChart *> timeCharts() const;
    // In visiting order (TSeriesIndex).
    QCPGraph *series(TSeriesIndex index) const { return FSeries[index]; }

    // Fills the series, gap bands and day range from an analysis result, lines up the plot
    // rectangles and fixes the fix-type axis (what a successful load does to the charts).
    void apply(const TAnalysisResult &result);
    // Empties the charts and shows this day (a picked day without a log).
    void clear(double day);
    // Places the charts one under the other from `top`, each `height` high and `width` wide.
    void stack(int left, int top, int width, int height);
    // Rebuilds the right-axis labels and the titles that follow the control mode, then grows
    // margins until the plot rectangles start and end at the same x.
    void arrange(bool controlMode);
    void redrawNow();

private:
    std::array<QCustomPlot *, ChartCount> FCharts{};
    std::array<QCPGraph *, SeriesCount> FSeries{};
};

} // namespace Tessmoor
