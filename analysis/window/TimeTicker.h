#pragma once
// The bottom axes' ticker: ticks and labels from TimeAxis::planTicks, as many as the plot's
// width holds with room between its labels. Charts that share one width (`room`) and show
// one range therefore read alike.
#include "QCustomPlot.h"

#include <memory>

namespace Tessmoor {

class TTimeTicker : public QCPAxisTicker {
public:
    // `axis` is the axis this ticker serves (it owns the ticker, so outlives it). `room` is
    // the plot width in pixels that charts lined up with each other share; while it is not
    // above 0 the axis' own width from its last layout counts.
    explicit TTimeTicker(const QCPAxis *axis, std::shared_ptr<const int> room = nullptr)
        : FAxis(axis), FRoom(std::move(room)) {}

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override;

private:
    const QCPAxis *FAxis;
    std::shared_ptr<const int> FRoom;
};

} // namespace Tessmoor
