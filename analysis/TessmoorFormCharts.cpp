// The analysis window's chart interaction: the three time axes move together, Home and a
// double-click return to the loaded days, F fits the data, and a label names the span shown.
#include "TessmoorForm.h"

#include "ChartLink.h"
#include "Charts.h"
#include "QCustomPlot.h"
#include "TimeAxis.h"
#include "TimeChart.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace Tessmoor {
namespace {
// Calls back whenever a watched widget moves or changes size.
class TGeometryWatch : public QObject {
public:
    TGeometryWatch(QObject *parent, std::function<void()> changed)
        : QObject(parent), FChanged(std::move(changed)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            FChanged();
        return false;
    }

private:
    std::function<void()> FChanged;
};

constexpr int PeriodGap = 24; // pixels between the notes and the period
} // namespace

void TFormMain::createChartInteraction() {
    FChartLink = new TChartLink({static_cast<TTimeChart *>(ChartStrength),
                                 static_cast<TTimeChart *>(ChartPDOP), static_cast<TTimeChart *>(ChartMode)},
                                this);
    connect(FChartLink, &TChartLink::rangeShown, this, &TFormMain::showPeriod);

    LabelPeriod = new QLabel(this);
    LabelPeriod->setObjectName(QStringLiteral("LabelPeriod"));
    // The period follows the notes wherever they move or grow.
    auto *watch = new TGeometryWatch(this, [this] { placePeriodLabel(); });
    LabelNotes->installEventFilter(watch);
    ButtonClose->installEventFilter(watch);
    placePeriodLabel();
}

// Beside the notes and clear of Close: in a narrow window the text is cut short with an
// ellipsis and shows whole as the label's tooltip.
void TFormMain::placePeriodLabel() {
    const int left = LabelNotes->geometry().right() + 1 + PeriodGap;
    const int room = std::max(0, ButtonClose->x() - PeriodGap / 2 - left);
    const QString text = LabelPeriod->toolTip();
    LabelPeriod->setText(LabelPeriod->fontMetrics().elidedText(text, Qt::ElideRight, room));
    LabelPeriod->adjustSize();
    LabelPeriod->move(left, LabelNotes->y());
}

void TFormMain::showPeriod() {
    const QCPRange range = ChartStrength->xAxis->range();
    LabelPeriod->setToolTip(FHasPeriod ? TimeAxis::periodText(range.lower, range.upper, locale())
                                       : QString());
    placePeriodLabel();
}

QString TFormMain::periodCaption() const {
    return LabelPeriod->toolTip();
}

// A load's span is where Home and a double-click return to.
void TFormMain::chartsLoaded() {
    FHasPeriod = false;
    for (int i = 0; i < ChartStrength->graphCount(); ++i)
        FHasPeriod = FHasPeriod || !ChartStrength->graph(i)->data()->isEmpty();
    FChartLink->takeHome();
    showPeriod();
}

void TFormMain::chartKeyDown(QKeyEvent *event) {
    FChartLink->keyPressed(event->key(), event->modifiers());
}

void TFormMain::zoomCharts(double fromDayCount, double toDayCount) {
    if (!std::isfinite(fromDayCount) || !std::isfinite(toDayCount))
        return;
    if (fromDayCount > toDayCount)
        std::swap(fromDayCount, toDayCount);
    FChartLink->zoomTo(Charts::toChartTime(fromDayCount), Charts::toChartTime(toDayCount));
}

} // namespace Tessmoor
