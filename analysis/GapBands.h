#pragma once
// Light bands behind a chart's series where the log was silent, so that a gap in the
// data does not read as an outage of the receiver.
#include "TimeLineTrack.h"

#include <QList>

class QCustomPlot;

namespace Tessmoor::GapBands {

// Replaces the chart's bands with one per gap.
void show(QCustomPlot *chart, const QList<TEvent> &gaps);
// The bands shown, as day counts (first, last).
QList<std::pair<double, double>> shown(const QCustomPlot *chart);

} // namespace Tessmoor::GapBands
