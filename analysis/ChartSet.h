#pragma once
// The three time charts of a period, built and filled in one place: the window shows them,
// and a picture (PNG, calendar, PDF) draws a set of its own that nobody hovers or clicks.
#include "LogAnalysis.h"

#include <QList>
#include <array>

class QCustomPlot;
class QCPGraph;
class QWidget;

namespace Tessmoor {

class TChartSet {
public:
    // Creates the charts (interactive time charts) as children of `parent`.
    explicit TChartSet(QWidget *parent);

    QCustomPlot *strength() const { return FCharts[0]; }
    QCustomPlot *pdop() const { return FCharts[1]; }
    QCustomPlot *mode() const { return FCharts[2]; }
    // Top to bottom.
    const std::array<QCustomPlot *, 3> &charts() const { return FCharts; }
    // In visiting order (TSeriesIndex).
    QCPGraph *series(TSeriesIndex index) const { return FSeries[index]; }

    // Fills the series, gap bands and day range from an analysis result, lines up the plot
    // rectangles and fixes the fix-type axis (what a successful load does to the charts).
    void apply(const TAnalysisResult &result);
    // Empties the charts and shows this day (a picked day without a log).
    void clear(double day);
    // Places the charts one under the other from `top`, each `height` high and `width` wide.
    void stack(int left, int top, int width, int height);
    // Rebuilds the right-axis labels and the mode title, then grows margins until the three
    // plot rectangles start and end at the same x.
    void arrange(bool controlMode);
    void redrawNow();

private:
    std::array<QCustomPlot *, 3> FCharts{};
    std::array<QCPGraph *, SeriesCount> FSeries{};
};

} // namespace Tessmoor
