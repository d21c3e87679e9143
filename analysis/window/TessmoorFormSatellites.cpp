// The analysis window's "Satellites..." view: it shows the window's period, reads it again
// after each load while it is open, and its time axis moves with the three charts.
#include "TessmoorForm.h"

#include "ChartLink.h"
#include "SatellitesView.h"

namespace Tessmoor {

void TFormMain::PopupSatellitesClick() {
    if (!FSatellitesView) {
        FSatellitesView = new TFormSatellites(this);
        connect(FSatellitesView, &TFormSatellites::OnRangeChosen, FChartLink,
                [this](double lower, double upper) { FChartLink->zoomTo(lower, upper); });
        // As a double-click on a chart: back to the loaded days, and from there to the data.
        connect(FSatellitesView, &TFormSatellites::OnResetRequested, FChartLink, [this] {
            const QCPRange shown = ChartStrength->xAxis->range();
            const QCPRange home = FChartLink->home();
            if (qAbs(shown.lower - home.lower) < 1 && qAbs(shown.upper - home.upper) < 1)
                FChartLink->fitData();
            else
                FChartLink->goHome();
        });
        connect(FSatellitesView, &TFormSatellites::OnKeyPressed, FChartLink,
                [this](int key, Qt::KeyboardModifiers modifiers) { FChartLink->keyPressed(key, modifiers); });
        connect(FChartLink, &TChartLink::rangeShown, FSatellitesView, &TFormSatellites::showRange);
    }
    FSatellitesView->showPeriod(FFileList, FDataFolder);
    FSatellitesView->showRange(ChartStrength->xAxis->range());
    FSatellitesView->show();
    FSatellitesView->raise();
}

void TFormMain::followInSatellitesView() {
    if (FSatellitesView && FSatellitesView->isVisible())
        FSatellitesView->showPeriod(FFileList, FDataFolder);
}

} // namespace Tessmoor
