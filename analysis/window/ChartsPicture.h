#pragma once
// One drawing of a period's three charts for any size and painter: the window's "Save as
// PNG...", `--png`, and printed reports all draw through here, never by grabbing a window,
// so no button, cursor or readout ever ends up in a picture.
#include "LogAnalysis.h"

#include <QImage>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>

class QPainter;

namespace Tessmoor::ChartsPicture {

struct TOptions {
    // The span drawn, as day counts; none: the loaded days, as the window first shows them.
    std::optional<std::pair<double, double>> span;
    double utcNow = 0; // for the coverage of a day still being logged; 0: the clock's now
    QLocale locale;    // month names of the period
};

// The texts around the charts.
struct TCaptions {
    QString title;    // the program's title
    QString period;   // the span drawn, named by its days
    QString coverage; // how much of the span the log covers (lines separated by LF)
    QString summary;  // the summary and notes (lines separated by LF)
};
TCaptions captions(const TAnalysisResult &result, const TOptions &options = {});

// Draws the title and period, the three charts with their legends, and the summary, notes
// and coverage into `area` (the painter's own units, fonts in the same units as pixels).
void paint(QPainter &painter, const QRectF &area, const TAnalysisResult &result,
           const TOptions &options = {});

// The drawing on white at this size.
QImage image(const TAnalysisResult &result, const QSize &size, const TOptions &options = {});

} // namespace Tessmoor::ChartsPicture
