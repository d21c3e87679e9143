#pragma once
// Light bands behind a chart's series where the log was silent, so that a gap in the
// data does not read as an outage of the receiver.
#include "TimeLineTrack.h"

#include <QColor>
#include <QList>
#include <optional>

class QCustomPlot;

namespace Tessmoor::GapBands {

// A gap's band stands out beside any series colour at any width: at least 2 pixels wide.
extern const QColor GapColour;

// Replaces the chart's bands with one per gap and a thin one of its own colour per short
// silence (and takes a chosen event's shading away).
void show(QCustomPlot *chart, const QList<TEvent> &gaps, const QList<TEvent> &silences = {});
// The silences' bands shown, as day counts (first, last).
QList<std::pair<double, double>> shownSilences(const QCustomPlot *chart);
// The bands shown, as day counts (first, last).
QList<std::pair<double, double>> shown(const QCustomPlot *chart);

// Shades the event chosen in the events view, in a colour of its own over the gap bands;
// it replaces the one shaded before.
void showChosen(QCustomPlot *chart, const TEvent &event);
// The chosen event's shading, as day counts (first, last); none when there is none.
std::optional<std::pair<double, double>> chosen(const QCustomPlot *chart);

} // namespace Tessmoor::GapBands
