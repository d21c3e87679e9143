#include "Charts.h"

#include "DayCount.h"
#include "MinuteGraph.h"

#include "QCustomPlot.h"
#include "TimeTicker.h"

namespace Tessmoor::Charts {
namespace {
const char *const AutomaticProperty = "tessmoorAutomatic";

QCPTextElement *titleElement(const QCustomPlot *chart) {
    return qobject_cast<QCPTextElement *>(chart->plotLayout()->element(0, 0));
}

QSharedPointer<QCPAxisTickerText> textTicker(const QCPAxis *axis) {
    return qSharedPointerDynamicCast<QCPAxisTickerText>(axis->ticker());
}

void hideLine(QCPAxis *axis) {
    axis->setBasePen(Qt::NoPen);
}
} // namespace

// The chart's own time is Unix time.
double toChartTime(double dayCount) {
    return DayCount::toUnixSeconds(dayCount);
}

double toDayCount(double chartTime) {
    return DayCount::fromUnixSeconds(chartTime);
}

void setup(QCustomPlot *chart, const QString &title, int legendGap) {
    chart->setBackground(Qt::white);

    // Title row above a body of plot and legend; the outer layout's margins are the chart's.
    QCPAxisRect *rect = chart->axisRect();
    QCPLayoutGrid *outer = chart->plotLayout();
    outer->take(rect);
    outer->simplify();
    outer->setAutoMargins(QCP::msNone);
    outer->setMargins(QMargins(10, 4, 3, 4));
    outer->setRowSpacing(0);
    outer->addElement(0, 0, new QCPTextElement(chart, title));
    auto *body = new QCPLayoutGrid;
    outer->addElement(1, 0, body);
    outer->setRowStretchFactor(0, 0.001);
    outer->setRowStretchFactor(1, 1);

    body->addElement(0, 0, rect);
    // Only the top needs room of its own: for the top half of the highest left label.
    rect->setMinimumMargins(QMargins(0, 6, 0, 0));

    rect->insetLayout()->take(chart->legend);
    auto *legendColumn = new QCPLayoutGrid;
    body->addElement(0, 1, legendColumn);
    body->setColumnStretchFactor(0, 1);
    body->setColumnStretchFactor(1, 0.001);
    if (legendGap >= 0) {
        rect->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
        rect->setMargins(QMargins(0, 0, 0, 0));
        body->setColumnSpacing(legendGap);
    }
    // The legend stands vertically centred beside the plot.
    legendColumn->expandTo(3, 1);
    legendColumn->addElement(1, 0, chart->legend);
    legendColumn->setRowStretchFactors({1, 0.001, 1});
    chart->legend->setVisible(true);

    QCPAxis *bottom = chart->xAxis;
    hideLine(bottom);
    bottom->setTicker(QSharedPointer<TTimeTicker>::create(bottom));
    setAutomatic(bottom, true);
    // Until a load brings points an automatic axis has nothing to follow, and the
    // component's few seconds would read "00:00" at every tick: an empty chart spans a day.
    bottom->setRange(0, 0.999 * DayCount::SecondsPerDay);

    QCPAxis *left = chart->yAxis;
    hideLine(left);
    left->setSubTicks(false);
    QFont labelFont = left->tickLabelFont();
    labelFont.setPixelSize(9);
    left->setTickLabelFont(labelFont);

    QCPAxis *right = chart->yAxis2;
    hideLine(right);
    right->setSubTicks(false);
    // The fix-type labels stand 0.8 apart on a 0 to 10 axis, under 9 pixels in a chart of
    // the first size: at the left axis' height they stay legible.
    right->setTickLabelFont(labelFont);
    right->grid()->setVisible(false);
    right->setTicker(QSharedPointer<QCPAxisTickerText>::create());
}

QString title(const QCustomPlot *chart) {
    const QCPTextElement *element = titleElement(chart);
    return element ? element->text() : QString();
}

void setTitle(QCustomPlot *chart, const QString &title) {
    if (QCPTextElement *element = titleElement(chart))
        element->setText(title);
}

QCPGraph *addSeries(QCustomPlot *chart, const QString &title, const QColor &colour, bool onRightAxis) {
    // Registered with the chart by its constructor, as addGraph would.
    QCPGraph *series = new TMinuteGraph(chart->xAxis, onRightAxis ? chart->yAxis2 : chart->yAxis);
    series->setName(title);
    series->setPen(QPen(colour));
    series->setLineStyle(QCPGraph::lsLine);
    series->setScatterStyle(QCPScatterStyle::ssNone);
    if (onRightAxis)
        chart->yAxis2->setVisible(true);
    return series;
}

void setPoints(QCPGraph *series, const QList<TSeriesPoint> &points) {
    QVector<double> keys;
    QVector<double> values;
    std::vector<qsizetype> baseline;
    keys.reserve(points.size());
    values.reserve(points.size());
    for (const TSeriesPoint &p : points) {
        if (p.baseline)
            baseline.push_back(keys.size());
        keys.append(toChartTime(p.x));
        values.append(p.y);
    }
    // Already in ascending x; a stable set keeps equal-x points in the order they came.
    if (auto *minutes = qobject_cast<TMinuteGraph *>(series))
        minutes->setMinutes(keys, values, std::move(baseline));
    else
        series->setData(keys, values, true);
}

void setAutomatic(QCPAxis *axis, bool automatic) {
    axis->setProperty(AutomaticProperty, automatic);
}

bool isAutomatic(const QCPAxis *axis) {
    return axis->property(AutomaticProperty).toBool();
}

void applyAutomaticRanges(QCustomPlot *chart) {
    for (QCPAxis *axis : chart->axisRect()->axes()) {
        if (!isAutomatic(axis))
            continue;
        bool hasData = false;
        for (QCPAbstractPlottable *p : axis->plottables())
            if (auto *g = qobject_cast<QCPGraph *>(p); g && !g->data()->isEmpty())
                hasData = true;
        if (hasData)
            axis->rescale();
    }
}

std::pair<double, double> dayRange(const QCustomPlot *chart) {
    const QCPRange r = chart->xAxis->range();
    return {toDayCount(r.lower), toDayCount(r.upper)};
}

void setDayRange(QCustomPlot *chart, double firstDay, double lastDay) {
    if (firstDay == 0)
        return;
    QCPAxis *axis = chart->xAxis;
    setAutomatic(axis, false);
    // Minimum first to 0, then the maximum, then the real minimum: the range stays the
    // right way round at every step whatever it was before.
    axis->setRangeLower(toChartTime(0));
    // To midnight after the later day, so the day's last minute lies inside the range.
    axis->setRangeUpper(toChartTime((lastDay > firstDay ? lastDay : firstDay) + 1));
    axis->setRangeLower(toChartTime(firstDay));
}

void setCustomLabels(QCPAxis *axis, const QList<std::pair<double, QString>> &labels, const QColor &colour) {
    QSharedPointer<QCPAxisTickerText> ticker = textTicker(axis);
    if (!ticker) {
        ticker = QSharedPointer<QCPAxisTickerText>::create();
        axis->setTicker(ticker);
    }
    ticker->clear();
    for (const auto &[value, text] : labels)
        ticker->addTick(value, text);
    axis->setTickLabelColor(colour);
}

QList<std::pair<double, QString>> customLabels(const QCPAxis *axis) {
    QList<std::pair<double, QString>> labels;
    if (const QSharedPointer<QCPAxisTickerText> ticker = textTicker(axis))
        for (auto it = ticker->ticks().cbegin(); it != ticker->ticks().cend(); ++it)
            labels.append({it.key(), it.value()});
    return labels;
}

int leftMargin(const QCustomPlot *chart) {
    return chart->plotLayout()->margins().left();
}

int rightMargin(const QCustomPlot *chart) {
    return chart->plotLayout()->margins().right();
}

void growLeftMargin(QCustomPlot *chart, int pixels) {
    QMargins m = chart->plotLayout()->margins();
    m.setLeft(m.left() + pixels);
    chart->plotLayout()->setMargins(m);
}

void growRightMargin(QCustomPlot *chart, int pixels) {
    QMargins m = chart->plotLayout()->margins();
    m.setRight(m.right() + pixels);
    chart->plotLayout()->setMargins(m);
}

int plotLeft(const QCustomPlot *chart) {
    return chart->axisRect()->rect().left();
}

int plotRight(const QCustomPlot *chart) {
    return chart->axisRect()->rect().right();
}

void redrawNow(QCustomPlot *chart) {
    // A chart not yet shown has had no resize event; lay it out at its current size anyway.
    chart->setViewport(chart->rect());
    applyAutomaticRanges(chart);
    chart->replot(QCustomPlot::rpImmediateRefresh);
}

} // namespace Tessmoor::Charts
