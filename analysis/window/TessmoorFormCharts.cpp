// The analysis window's chart interaction: the three time axes move together, Home and a
// double-click return to the loaded days, F fits the data, and a label names the span shown.
#include "TessmoorForm.h"

#include "ChartLink.h"
#include "ChartSet.h"
#include "Charts.h"
#include "QCustomPlot.h"
#include "TimeAxis.h"
#include "TimeChart.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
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

constexpr int PeriodGap = 16; // pixels between the notes and the period
} // namespace

void TFormMain::createChartInteraction() {
    FChartLink = new TChartLink(FCharts->timeCharts(), this);
    connect(FChartLink, &TChartLink::rangeShown, this, &TFormMain::showPeriod);
    // A re-read of the shown day (auto refresh, F5) keeps the user's zoom; choosing a day
    // shows the whole of it, even when it is the day shown. These run after the load.
    for (QAbstractButton *dayChoice :
         std::initializer_list<QAbstractButton *>{ButtonToday, ButtonYesterday, BitBtnPrev, BitBtnNext})
        connect(dayChoice, &QAbstractButton::clicked, FChartLink, &TChartLink::goHome);
    connect(DateTimePicker, &QDateEdit::dateChanged, FChartLink, &TChartLink::goHome);

    LabelPeriod = new QLabel(this);
    LabelPeriod->setObjectName(QStringLiteral("LabelPeriod"));
    // The period follows the notes wherever they move or grow.
    auto *watch = new TGeometryWatch(this, [this] { placePeriodLabel(); });
    LabelNotes->installEventFilter(watch);
    ButtonClose->installEventFilter(watch);
    placePeriodLabel();
}

// Beside the notes and clear of Close: where the room is short the period is named more
// briefly, and the label's tooltip names it in full.
void TFormMain::placePeriodLabel() {
    const int left = LabelNotes->geometry().right() + 1 + PeriodGap;
    const int room = std::max(0, ButtonClose->x() - PeriodGap / 2 - left);
    QString text;
    if (FHasPeriod) {
        const QCPRange range = ChartStrength->xAxis->range();
        for (TimeAxis::TPeriodForm form :
             {TimeAxis::TPeriodForm::Full, TimeAxis::TPeriodForm::WithoutYear, TimeAxis::TPeriodForm::Span}) {
            text = TimeAxis::periodText(range.lower, range.upper, locale(), form);
            if (LabelPeriod->fontMetrics().horizontalAdvance(text) <= room)
                break;
        }
        text = LabelPeriod->fontMetrics().elidedText(text, Qt::ElideRight, room);
    }
    LabelPeriod->setText(text);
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
    FChartLink->takeHome(FHasPeriod);
    showPeriod();
}

void TFormMain::chartsArranged() {
    if (FChartLink)
        FChartLink->arranged();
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
