#include "GapBands.h"

#include "Charts.h"
#include "EventList.h"

#include "QCustomPlot.h"

#include <cmath>

namespace Tessmoor::GapBands {

namespace {
const char *const BandProperty = "tessmoorGapBand";
const char *const ChosenProperty = "tessmoorChosenEvent";
const char *const SilenceProperty = "tessmoorSilenceBand";
const QColor BandColour(226, 226, 226);
const QColor SilenceColour(250, 205, 150);   // warmer than a gap: the receiver's port, not the log
const QColor ChosenColour(255, 170, 60, 70); // see-through: the gap bands and grid show through

// A band at least MinimumWidth pixels wide at any zoom: a gap of a few minutes in a month
// would otherwise be far narrower than a pixel and not be seen.
class TBand : public QCPItemRect {
public:
    TBand(QCustomPlot *chart, double minimumWidth) : QCPItemRect(chart), MinimumWidth(minimumWidth) {}
    const double MinimumWidth;

protected:
    void draw(QCPPainter *painter) override {
        QRectF rect = QRectF(topLeft->pixelPosition(), bottomRight->pixelPosition()).normalized();
        if (rect.width() < MinimumWidth) {
            // On whole pixels, so that both are filled whatever the smoothing.
            rect.setLeft(std::floor(rect.center().x()) - MinimumWidth / 2);
            rect.setRight(rect.left() + MinimumWidth);
        }
        if (!rect.intersects(clipRect()))
            return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        painter->drawRect(rect);
    }
};

void removeItems(QCustomPlot *chart, const char *property) {
    for (int i = chart->itemCount() - 1; i >= 0; --i)
        if (chart->item(i)->property(property).toBool())
            chart->removeItem(i);
}

// Above the grid, below the series.
void addBand(QCustomPlot *chart, const char *property, const QColor &colour, const TEvent &event,
             double minimumWidth = 2) {
    auto *band = new TBand(chart, minimumWidth);
    band->setProperty(property, true);
    band->setLayer(chart->layer(QStringLiteral("grid")));
    band->setPen(Qt::NoPen);
    band->setBrush(colour);
    band->setSelectable(false);
    band->setAntialiased(false); // whole pixels: a narrow band is not smeared into grey
    for (QCPItemPosition *corner : {band->topLeft, band->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    band->topLeft->setCoords(Charts::toChartTime(eventDayCount(event.start)), 0);
    band->bottomRight->setCoords(Charts::toChartTime(eventDayCount(event.end)), 1);
}
} // namespace

const QColor GapColour(255, 195, 195);

void show(QCustomPlot *chart, const QList<TEvent> &gaps, const QList<TEvent> &silences) {
    removeItems(chart, BandProperty);
    removeItems(chart, SilenceProperty);
    removeItems(chart, ChosenProperty);
    // Silences first and thin, so that a gap beside them stays in sight.
    for (const TEvent &silence : silences)
        addBand(chart, SilenceProperty, SilenceColour, silence, 1);
    for (const TEvent &gap : gaps)
        addBand(chart, BandProperty, GapColour, gap);
}

void showChosen(QCustomPlot *chart, const TEvent &event) {
    removeItems(chart, ChosenProperty);
    addBand(chart, ChosenProperty, ChosenColour, event);
    chart->replot(QCustomPlot::rpQueuedReplot);
}

std::optional<std::pair<double, double>> chosen(const QCustomPlot *chart) {
    for (int i = 0; i < chart->itemCount(); ++i)
        if (const auto *band = qobject_cast<const QCPItemRect *>(chart->item(i));
            band && band->property(ChosenProperty).toBool())
            return std::pair{Charts::toDayCount(band->topLeft->coords().x()),
                             Charts::toDayCount(band->bottomRight->coords().x())};
    return std::nullopt;
}

namespace {
QList<std::pair<double, double>> bandsOf(const QCustomPlot *chart, const char *property) {
    QList<std::pair<double, double>> bands;
    for (int i = 0; i < chart->itemCount(); ++i)
        if (const auto *band = qobject_cast<const QCPItemRect *>(chart->item(i));
            band && band->property(property).toBool())
            bands.append({Charts::toDayCount(band->topLeft->coords().x()),
                          Charts::toDayCount(band->bottomRight->coords().x())});
    return bands;
}
} // namespace

QList<std::pair<double, double>> shown(const QCustomPlot *chart) {
    return bandsOf(chart, BandProperty);
}

QList<std::pair<double, double>> shownSilences(const QCustomPlot *chart) {
    return bandsOf(chart, SilenceProperty);
}

} // namespace Tessmoor::GapBands
