#include "ChartLink.h"

#include "Charts.h"
#include "TimeAxis.h"
#include "TimeChart.h"
#include "TimeTicker.h"

#include <algorithm>
#include <limits>

namespace Tessmoor {
namespace {
bool sameRange(const QCPRange &a, const QCPRange &b) {
    return qAbs(a.lower - b.lower) < 1 && qAbs(a.upper - b.upper) < 1;
}
} // namespace

TChartLink::TChartLink(const QList<TTimeChart *> &charts, QObject *parent)
    : QObject(parent), FCharts(charts) {
    for (TTimeChart *chart : FCharts) {
        connect(chart->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
                [this, chart](const QCPRange &range) { follow(chart, range); });
        connect(chart, &TTimeChart::userRangeChanged, this, [this, chart] { userChanged(chart); });
        connect(chart, &TTimeChart::resetRequested, this, &TChartLink::reset);
        chart->xAxis->setTicker(QSharedPointer<TTimeTicker>::create(chart->xAxis, FTickRoom));
    }
    if (!FCharts.isEmpty())
        FHome = FCharts.first()->xAxis->range();
}

void TChartLink::follow(const QCustomPlot *source, const QCPRange &range) {
    if (FFollowing)
        return;
    FFollowing = true;
    for (TTimeChart *chart : FCharts)
        if (chart != source && chart->xAxis->range() != range) {
            chart->xAxis->setRange(range);
            chart->replot(QCustomPlot::rpQueuedReplot);
        }
    FFollowing = false;
    Q_EMIT rangeShown(range);
}

// A span the user chose stays until the next load: no chart's automatic range undoes it.
void TChartLink::userChanged(TTimeChart *source) {
    for (TTimeChart *chart : FCharts)
        Charts::setAutomatic(chart->xAxis, false);
    const QCPRange range = source->xAxis->range();
    const QCPRange limited = withinLimits(range);
    if (limited != range)
        show(limited);
    FChosen = limited;
}

QCPRange TChartLink::withinLimits(QCPRange range) const {
    const double largest = std::max(2 * FHome.size(), 2 * TimeAxis::SecondsPerDay);
    const double size = std::clamp(range.size(), MinimumSpan, largest);
    if (size == range.size())
        return range;
    const double middle = range.center();
    return QCPRange(middle - size / 2, middle + size / 2);
}

void TChartLink::show(const QCPRange &range) {
    for (TTimeChart *chart : FCharts)
        Charts::setAutomatic(chart->xAxis, false);
    if (FCharts.isEmpty())
        return;
    FCharts.first()->xAxis->setRange(range); // the others follow
    for (TTimeChart *chart : FCharts)
        chart->replot(QCustomPlot::rpQueuedReplot);
    FChosen = range;
}

// The auto refresh re-reads the shown day every minute: the user's zoom survives it.
void TChartLink::takeHome(bool keepView) {
    if (FCharts.isEmpty())
        return;
    for (TTimeChart *chart : FCharts)
        chart->hideReadout();
    const QCPRange loaded = FCharts.first()->xAxis->range();
    const bool sameSpan = loaded == FHome;
    FHome = loaded;
    if (keepView && sameSpan && FChosen)
        show(*FChosen);
    else
        FChosen.reset();
}

void TChartLink::goHome() {
    show(FHome);
    FChosen.reset();
}

void TChartLink::arranged() {
    int left = 0;
    int right = std::numeric_limits<int>::max();
    for (TTimeChart *chart : FCharts) {
        left = std::max(left, Charts::plotLeft(chart));
        right = std::min(right, Charts::plotRight(chart));
    }
    const int room = std::max(0, right - left);
    if (room == *FTickRoom)
        return;
    *FTickRoom = room;
    for (TTimeChart *chart : FCharts)
        chart->replot(QCustomPlot::rpQueuedReplot);
}

// The points about the loaded days only: a minute closed by a time line cut in its year lies
// centuries away, where no chart shows it, and would stretch the fit over them.
void TChartLink::fitData() {
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    const bool homeKnown = FHome.size() > 0;
    for (TTimeChart *chart : FCharts)
        for (int i = 0; i < chart->graphCount(); ++i) {
            const auto data = chart->graph(i)->data();
            // A day either side keeps the points about the home span's edges (the one after
            // midnight that closes a day's last minute).
            auto begin = homeKnown ? data->findBegin(FHome.lower - TimeAxis::SecondsPerDay, false)
                                   : data->constBegin();
            auto end =
                homeKnown ? data->findEnd(FHome.upper + TimeAxis::SecondsPerDay, false) : data->constEnd();
            if (begin != end) {
                first = std::min(first, begin->key);
                last = std::max(last, (end - 1)->key);
            }
        }
    if (first > last)
        return;
    show(withinLimits(QCPRange(first, last)));
}

void TChartLink::zoomTo(double lower, double upper) {
    show(withinLimits(QCPRange(lower, upper)));
}

// A double-click goes back to the loaded days; from there, on to the data.
void TChartLink::reset() {
    if (FCharts.isEmpty())
        return;
    if (sameRange(FCharts.first()->xAxis->range(), FHome))
        fitData();
    else
        goHome();
}

bool TChartLink::keyPressed(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key == Qt::Key_Home) {
        goHome();
        return true;
    }
    if (key == Qt::Key_F) {
        fitData();
        return true;
    }
    return false;
}

} // namespace Tessmoor
