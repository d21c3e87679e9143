#pragma once
// A series of minute points on a time chart: all points are kept (and read back by the
// readout, the fit and the tests), but where more minutes than pixel columns are in view
// each column is drawn from its lowest and highest point only (MinMaxColumns), so that a month draws as fast
// as a day and no dip is lost. It also knows which points the gap rule added at the baseline, which are no
// values.
#include "QCustomPlot.h"

#include <vector>

namespace Tessmoor {

class TMinuteGraph : public QCPGraph {
    Q_OBJECT
public:
    TMinuteGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // Marks the points at these indexes of the data as baseline points of a gap; the
    // indexes follow the data as set, in ascending order.
    void setBaselinePoints(std::vector<qsizetype> indexes);
    bool isBaselinePoint(qsizetype index) const;

    // The points drawn at the last redraw (after condensing), for tests and benchmarks.
    qsizetype drawnPoints() const { return FDrawn; }

protected:
    void getOptimizedLineData(QVector<QCPGraphData> *lineData,
                              const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;

private:
    std::vector<qsizetype> FBaseline;
    mutable std::vector<qsizetype> FChosen;
    mutable qsizetype FDrawn = 0;
};

} // namespace Tessmoor
