#pragma once
// The bottom axes' ticker: ticks and labels from TimeAxis::planTicks, as many as the axis'
// width holds with room between its labels. Three charts of the same width and range
// therefore read alike.
#include "QCustomPlot.h"

namespace Tessmoor {

class TTimeTicker : public QCPAxisTicker {
public:
    // `axis` is the axis this ticker serves (it owns the ticker, so outlives it).
    explicit TTimeTicker(const QCPAxis *axis) : FAxis(axis) {}

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override;

private:
    const QCPAxis *FAxis;
};

} // namespace Tessmoor
