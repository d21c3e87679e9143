#include "TimeTicker.h"

#include "TimeAxis.h"

#include <QFontMetrics>

namespace Tessmoor {
namespace {
// Free space between two labels, in pixels.
constexpr int LabelGap = 24;
} // namespace

void TTimeTicker::generate(const QCPRange &range, const QLocale &locale, QChar, int, QVector<double> &ticks,
                           QVector<double> *subTicks, QVector<QString> *tickLabels) {
    // The kind of label (time or date) depends on the range only; its width sets the count.
    const QFontMetrics metrics(FAxis->tickLabelFont());
    const int perLabel =
        metrics.horizontalAdvance(TimeAxis::widestLabel(range.lower, range.upper, locale)) + LabelGap;
    const int width = FRoom && *FRoom > 0 ? *FRoom : FAxis->axisRect() ? FAxis->axisRect()->width() : 0;
    const TimeAxis::TTickPlan plan = TimeAxis::planTicks(range.lower, range.upper, width / perLabel);
    ticks = plan.ticks;
    if (subTicks)
        *subTicks = plan.subTicks;
    if (tickLabels) {
        tickLabels->clear();
        tickLabels->reserve(plan.ticks.size());
        for (double tick : plan.ticks)
            tickLabels->append(TimeAxis::tickLabel(tick, plan, locale));
    }
}

} // namespace Tessmoor
