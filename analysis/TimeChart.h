#pragma once
// A time chart the user can explore: wheel zoom and drag pan on the time axis only, a
// double-click to ask for the loaded days back, and a readout at the cursor (a line at the
// nearest minute point and the time and value of each series there). Keeping several
// charts together is TChartLink's.
#include "QCustomPlot.h"

namespace Tessmoor {

class TTimeChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit TTimeChart(QWidget *parent = nullptr);

    // The readout's text; empty while none is shown.
    QString readoutText() const;
    void hideReadout();

Q_SIGNALS:
    // The user moved the time axis (wheel or drag); the range has changed already.
    void userRangeChanged();
    // A double-click on the plot.
    void resetRequested();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showReadout(const QPointF &position);
    void createReadout();

    QCPLayer *FReadoutLayer = nullptr;
    QCPItemLine *FReadoutLine = nullptr;
    QCPItemText *FReadoutText = nullptr;
};

} // namespace Tessmoor
