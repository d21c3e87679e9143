#pragma once
// A series of minute points on a time chart: all points are kept (and read back by the
// readout, the fit and the tests), but where more minutes than pixel columns are in view the
// period is drawn at its own scale: each column's mean as the line, with a light band from
// the column's lowest to its highest value, so that a dip, a hole and a slow decline all show
// at a month's width and a month draws as fast as a day. It also knows which points the gap
// rule added at the baseline, which are no values (a column of none has no line: the gap's
// band shows it).
#include "ColumnPyramid.h"
#include "QCustomPlot.h"

#include <vector>

namespace Tessmoor {

class TMinuteGraph : public QCPGraph {
    Q_OBJECT
public:
    TMinuteGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // Replaces the points (keys ascending, equal keys in the order given); the indexes in
    // `baseline` (ascending) are the points the gap rule added at the baseline.
    void setMinutes(const QVector<double> &keys, const QVector<double> &values,
                    std::vector<qsizetype> baseline);
    bool isBaselinePoint(qsizetype index) const;

    // The points drawn at the last redraw (after condensing), for tests and benchmarks.
    qsizetype drawnPoints() const { return FDrawn; }
    // Whether the last redraw drew column means and bands.
    bool drewColumns() const { return FColumns; }
    // The band's colour: the series' own, see-through.
    QColor bandColour() const;

    // One pixel column of a crowded span: its values' mean, lowest and highest.
    struct TColumn {
        double mean = 0, lowest = 0, highest = 0;
        qsizetype count = 0;
    };
    // The columns of the span shown, left to right, `columns` of them: a point at key k lies
    // in column (k - lower) * columns / (upper - lower), the last one also holding `upper`.
    std::vector<TColumn> columnsOf(double lower, double upper, int columns) const;

protected:
    void draw(QCPPainter *painter) override;
    void getOptimizedLineData(QVector<QCPGraphData> *lineData,
                              const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;

private:
    void drawColumns(QCPPainter *painter, double left, const std::vector<TColumn> &cells);

    std::vector<qsizetype> FBaseline;
    TColumnPyramid FPyramid;
    QImage FBandImage; // kept between redraws: the same size is drawn again and again
    mutable std::vector<qsizetype> FChosen;
    mutable qsizetype FDrawn = 0;
    bool FColumns = false;
};

} // namespace Tessmoor
