#pragma once
// The "Satellites..." view: a heat strip of the shown period, one row per PRN and time
// across, coloured by each minute's mean level (or, compared with the sidereal day
// before, by its change), with a colour scale beside it and the charts' gap bands. Its
// time axis moves with the three charts; a readout names the cell under the cursor.
#include "QCustomPlot.h"
#include "SatellitePeriod.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace Tessmoor {

class TLatestLoad;
class TTimeChart;

class TFormSatellites : public QDialog {
    Q_OBJECT
public:
    explicit TFormSatellites(QWidget *parent = nullptr);

    // Reads the named logs (as the window's load names them) and the day log before them,
    // off the window's thread when it takes more than a moment.
    void showPeriod(const QStringList &names, const QString &dataFolder);
    bool isLoading() const;
    const TSatelliteMap &map() const { return FMap; }
    // The PRNs of the rows, top to bottom.
    const QList<qint32> &rowPrns() const { return FRowPrns; }
    // The colour value drawn in a row at a time (chart seconds); NaN for a blank cell.
    double cellValue(int row, double chartTime) const;
    // The readout for a point of the strip, in its pixels; empty off the cells.
    QString readoutAt(const QPointF &position) const;

    // Shows this time range (chart seconds), as the charts do.
    void showRange(const QCPRange &range);

    TTimeChart *ChartSatellites;
    QCPColorMap *MapLevels;
    QCPColorScale *ScaleLevels;
    QCheckBox *CheckBoxCompare;
    QComboBox *ComboOrder;
    QLabel *LabelReadout;
    QLabel *LabelStatus;

Q_SIGNALS:
    // The user moved the strip's time axis (wheel or drag) to this range.
    void OnRangeChosen(double lower, double upper);
    // A double-click on the strip, as on the charts.
    void OnResetRequested();
    // A key pressed in the view (Home, F), for the charts' keys.
    void OnKeyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setPeriod(TSatellitePeriod period);
    void redraw();
    void ChartSatellitesMouseMove(QMouseEvent *event);

    TSatelliteMap FMap;
    QList<qint32> FRowPrns;
    TLatestLoad *FLoads;
};

} // namespace Tessmoor
