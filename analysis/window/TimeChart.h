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
    // The spans (chart seconds) where the log was silent: over them the readout says "gap".
    void setGaps(QList<QCPRange> gaps);
    // Shows the readout for the cursor at this position (what a mouse move does).
    void showReadout(const QPointF &position);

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
    void createReadout();
    void placeReadout(double key, const QString &text);

    QList<QCPRange> FGaps;

    QCPLayer *FReadoutLayer = nullptr;
    QCPItemLine *FReadoutLine = nullptr;
    QCPItemText *FReadoutText = nullptr;
};

} // namespace Tessmoor
