#pragma once
// The chart layer of the analysis window: builds the three time charts on QCustomPlot and
// is the only place that turns day counts into the chart's own time unit (seconds since
// 1970 in UTC). Margins are the chart's outer layout margins; the plot rectangle is the
// axis rect, so lining up plot rectangles means growing those margins.
#include "LogAnalysis.h"

#include <QColor>
#include <QList>
#include <QString>
#include <utility>

class QCustomPlot;
class QCPAxis;
class QCPGraph;

namespace Tessmoor::Charts {

double toChartTime(double dayCount);
double toDayCount(double chartTime);

// A chart with a title row above one axis rect and its legend at the right: flat, white,
// margins 10/4/3/4, bottom axis in UTC ("hh:mm" within a day, dates over several days),
// left axis labels 9 px high, right axis without line, grid or minor ticks. `legendGap` is
// the gap in pixels between the plot rectangle and the legend; a negative value keeps the
// component's default.
void setup(QCustomPlot *chart, const QString &title, int legendGap = -1);

QString title(const QCustomPlot *chart);
void setTitle(QCustomPlot *chart, const QString &title);

// A plain line series without symbols, drawn and listed in the legend in `colour`.
QCPGraph *addSeries(QCustomPlot *chart, const QString &title, const QColor &colour, bool onRightAxis);
// Replaces a series' points; they arrive in ascending x and keep their order for equal x.
void setPoints(QCPGraph *series, const QList<TSeriesPoint> &points);

// An axis' automatic range: while it is on, the axis follows its series' data at redraw.
void setAutomatic(QCPAxis *axis, bool automatic);
bool isAutomatic(const QCPAxis *axis);
// Rescales the chart's automatic axes to their data, if they have any.
void applyAutomaticRanges(QCustomPlot *chart);

// The bottom axis' range in day counts.
std::pair<double, double> dayRange(const QCustomPlot *chart);
// Fixes the bottom axis from midnight of the first day to midnight after the later day;
// does nothing when the first day is 0.
void setDayRange(QCustomPlot *chart, double firstDay, double lastDay);

// Replaces an axis' labels with these, all in one colour; only labels within the axis'
// range are drawn, and no numeric labels.
void setCustomLabels(QCPAxis *axis, const QList<std::pair<double, QString>> &labels, const QColor &colour);
QList<std::pair<double, QString>> customLabels(const QCPAxis *axis);

// Left and right margins in pixels, and the plot rectangle's edges as laid out by the last
// redraw.
int leftMargin(const QCustomPlot *chart);
int rightMargin(const QCustomPlot *chart);
void growLeftMargin(QCustomPlot *chart, int pixels);
void growRightMargin(QCustomPlot *chart, int pixels);
int plotLeft(const QCustomPlot *chart);
int plotRight(const QCustomPlot *chart);
// Lays the chart out at its current size and draws it at once.
void redrawNow(QCustomPlot *chart);

} // namespace Tessmoor::Charts
