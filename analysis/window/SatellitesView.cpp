/*
 * Draws the satellite strip in two stages: loading replaces the stored map, and redraw() turns
 * that map into rows, ticks, cells and colours. showPeriod() hands the reading to the loader,
 * whose result reaches setPeriod(); a failed load never gets that far. Both controls call redraw()
 * alone, so comparing or sorting works on the map already held and reads no log. The row list it
 * rebuilds is shared: its index is the row number in the cells, the y coordinate on the axis and
 * the row that the readout looks up. Range changes and the Home and F keys leave as signals.
 */
#include "SatellitesView.h"

#include "Charts.h"
#include "DayCount.h"
#include "Errors.h"
#include "EventList.h"
#include "GapBands.h"
#include "LatestLoad.h"
#include "TimeChart.h"
#include "TimeTicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Tessmoor {

namespace {

constexpr double LevelTop = 9;   // levels run from 0 to 9
constexpr double ChangeSpan = 8; // changes from -8 to +8 fill the comparison's scale

// Stops are positions from 0 to 1, so a level is divided by LevelTop: level 4 sits at 4/9, about
// 0.44. This holds only while redraw() gives the map the data range 0 to LevelTop. NaN cells stay
// transparent, so a blank is not taken for level 0.
QCPColorGradient levelGradient() {
    QCPColorGradient g;
    g.clearColorStops();
    g.setColorStopAt(0.0, QColor(110, 0, 0));
    g.setColorStopAt(2.0 / LevelTop, QColor(220, 60, 20));
    g.setColorStopAt(4.0 / LevelTop, QColor(245, 210, 40)); // a good signal from 4 on
    g.setColorStopAt(1.0, QColor(0, 120, 40));
    g.setNanHandling(QCPColorGradient::nhTransparent);
    return g;
}

// What repeats fades to white; a loss is red, a gain blue.
QCPColorGradient changeGradient() {
    // The middle stop means no change only because the data range is symmetric: with -8 to +8, a
    // change of 0 lands at 0.5 and one of -4 at 0.25.
    QCPColorGradient g;
    g.clearColorStops();
    g.setColorStopAt(0.0, QColor(180, 0, 0));
    g.setColorStopAt(0.5, QColor(255, 255, 255));
    g.setColorStopAt(1.0, QColor(0, 60, 190));
    g.setNanHandling(QCPColorGradient::nhTransparent);
    return g;
}

} // namespace

TFormSatellites::TFormSatellites(QWidget *parent) : QDialog(parent), FLoads(new TLatestLoad(this)) {
    setObjectName(QStringLiteral("FormSatellites"));
    setWindowTitle(QStringLiteral("Satellites"));

    ChartSatellites = new TTimeChart(this);
    ChartSatellites->setObjectName(QStringLiteral("ChartSatellites"));
    ChartSatellites->setBackground(Qt::white);
    QCPAxis *bottom = ChartSatellites->xAxis;
    bottom->setTicker(QSharedPointer<TTimeTicker>::create(bottom));
    bottom->setBasePen(Qt::NoPen);
    QCPAxis *left = ChartSatellites->yAxis;
    // redraw() casts this ticker back to QCPAxisTickerText and uses the result unchecked, so the
    // axis must keep this type.
    left->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    left->setRangeReversed(true); // the first PRN on top
    left->setBasePen(Qt::NoPen);
    left->grid()->setVisible(false);
    left->setSubTicks(false);
    QFont small = left->tickLabelFont();
    small.setPixelSize(9);
    left->setTickLabelFont(small);
    left->setLabel(QStringLiteral("PRN"));

    MapLevels = new QCPColorMap(ChartSatellites->xAxis, ChartSatellites->yAxis);
    MapLevels->setInterpolate(false);
    // Lets the outer cells extend half a cell past the data range, so the first and last rows are
    // as tall as the others and fill the axis from -0.5 to rows - 0.5.
    MapLevels->setTightBoundary(false);
    ScaleLevels = new QCPColorScale(ChartSatellites);
    ChartSatellites->plotLayout()->addElement(0, 1, ScaleLevels);
    ScaleLevels->setType(QCPAxis::atRight);
    ScaleLevels->setBarWidth(12);
    // Links the map and the scale, so the gradient and data range that redraw() sets on the map
    // show on the scale too.
    MapLevels->setColorScale(ScaleLevels);
    // Shares the top and bottom margins, which keeps the colour bar level with the strip when the
    // axis labels change size.
    auto *margins = new QCPMarginGroup(ChartSatellites);
    ChartSatellites->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    ScaleLevels->setMarginGroup(QCP::msBottom | QCP::msTop, margins);

    CheckBoxCompare = new QCheckBox(QStringLiteral("Compare with the sidereal day before"), this);
    CheckBoxCompare->setObjectName(QStringLiteral("CheckBoxCompare"));
    ComboOrder = new QComboBox(this);
    ComboOrder->setObjectName(QStringLiteral("ComboOrder"));
    ComboOrder->addItems({QStringLiteral("Sort by PRN"), QStringLiteral("Sort by mean level")});
    LabelReadout = new QLabel(this);
    LabelReadout->setObjectName(QStringLiteral("LabelReadout"));
    LabelReadout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setWordWrap(true);

    auto *controls = new QHBoxLayout;
    controls->addWidget(CheckBoxCompare);
    controls->addWidget(ComboOrder);
    controls->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(ChartSatellites, 1);
    layout->addWidget(LabelReadout);
    layout->addWidget(LabelStatus);
    resize(900, 460);

    connect(CheckBoxCompare, &QCheckBox::toggled, this, &TFormSatellites::redraw);
    connect(ComboOrder, &QComboBox::currentIndexChanged, this, &TFormSatellites::redraw);
    connect(ChartSatellites, &TTimeChart::userRangeChanged, this, [this] {
        const QCPRange range = ChartSatellites->xAxis->range();
        Q_EMIT OnRangeChosen(range.lower, range.upper);
    });
    connect(ChartSatellites, &TTimeChart::resetRequested, this, &TFormSatellites::OnResetRequested);
    connect(ChartSatellites, &QCustomPlot::mouseMove, this, &TFormSatellites::ChartSatellitesMouseMove);
    redraw();
}

bool TFormSatellites::isLoading() const {
    return FLoads->isLoading();
}

void TFormSatellites::showPeriod(const QStringList &names, const QString &dataFolder) {
    LabelStatus->setText(QStringLiteral("Reading day logs..."));
    // The names and folder are captured by value because the reading may outlast this call. The
    // second function is the one that touches the widgets.
    FLoads->start<TSatellitePeriod>([names, dataFolder] { return readSatellitePeriod(names, dataFolder); },
                                    [this](TLoaded<TSatellitePeriod> &loaded) {
                                        if (!loaded.ok) {
                                            // The strip keeps what it showed.
                                            LabelStatus->setText(loaded.error);
                                            // The old tooltip belongs to an earlier load and would
                                            // not match the error now shown.
                                            LabelStatus->setToolTip(QString());
                                            return;
                                        }
                                        setPeriod(std::move(loaded.value));
                                    });
}

void TFormSatellites::setPeriod(TSatellitePeriod period) {
    // The map goes in first because the gap bands and redraw() below both read FMap.
    FMap = std::move(period.map);
    // What could not be read, on a line of its own and in full in the tooltip, as the
    // main window says it.
    LabelStatus->setText(period.noise.brief.isEmpty() ? period.status
                                                      : period.status + u'\n' + period.noise.brief);
    LabelStatus->setToolTip(period.noise.details);
    GapBands::show(ChartSatellites, FMap.period().timeLines.gaps());
    redraw();
}

void TFormSatellites::redraw() {
    const bool comparing = CheckBoxCompare->isChecked();
    const TSatelliteOrder order =
        ComboOrder->currentIndex() == 1 ? TSatelliteOrder::MeanLevel : TSatelliteOrder::Prn;
    FRowPrns = FMap.prns(order, comparing);

    auto ticker = ChartSatellites->yAxis->ticker().dynamicCast<QCPAxisTickerText>();
    ticker->clear();
    // Each tick sits at its row index, not at its PRN, so sorting changes the labels and not the
    // spacing. PRN 7 reads "07".
    for (int r = 0; r < FRowPrns.size(); ++r)
        ticker->addTick(r, QStringLiteral("%1").arg(FRowPrns[r], 2, 10, QLatin1Char('0')));
    // At least one row keeps the axis range from collapsing: no rows give -0.5 to 0.5, and 32 rows
    // give -0.5 to 31.5.
    const int rows = std::max<int>(1, int(FRowPrns.size()));
    ChartSatellites->yAxis->setRange(-0.5, rows - 0.5);

    QCPColorMapData *data = MapLevels->data();
    const TSatelliteGrid grid = satelliteGrid(FMap, FRowPrns, comparing);
    if (grid.columns == 0) {
        // Emptying the cells removes the previous strip and makes cellValue() answer NaN.
        data->setSize(0, 0);
        ChartSatellites->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    data->setSize(grid.columns, grid.rows);
    // Cell centres: each cell stands for the minutes ending at its point.
    const double start = Charts::toChartTime(eventDayCount(grid.firstMinute)) - 30.0;
    // The range runs from the first cell's centre to the last one's, hence columns - 1: 1440 cells
    // of 60 seconds span 86340 seconds.
    data->setRange(QCPRange(start, start + double(grid.columns - 1) * double(grid.cellSeconds)),
                   QCPRange(0, grid.rows - 1));
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c)
            data->setCell(c, r, grid.value(r, c));
    // The gradient and data range must change together, since each gradient's stops are placed for
    // its own range.
    if (comparing) {
        MapLevels->setGradient(changeGradient());
        MapLevels->setDataRange(QCPRange(-ChangeSpan, ChangeSpan));
        ScaleLevels->axis()->setLabel(QStringLiteral("change of level"));
    } else {
        MapLevels->setGradient(levelGradient());
        MapLevels->setDataRange(QCPRange(0, LevelTop));
        ScaleLevels->axis()->setLabel(QStringLiteral("mean level"));
    }
    ChartSatellites->replot(QCustomPlot::rpQueuedReplot);
}

// The row can go in as a coordinate because the value range is 0 to rows - 1. A time off the strip
// gives a key outside the map, which is refused here because cell() would return 0, a value that
// looks real.
double TFormSatellites::cellValue(int row, double chartTime) const {
    QCPColorMapData *data = MapLevels->data();
    if (row < 0 || row >= data->valueSize() || data->keySize() == 0)
        return std::nan("");
    int key = 0, value = 0;
    data->coordToCell(chartTime, row, &key, &value);
    if (key < 0 || key >= data->keySize())
        return std::nan("");
    return data->cell(key, value);
}

QString TFormSatellites::readoutAt(const QPointF &position) const {
    if (FRowPrns.isEmpty() || FMap.minutes().isEmpty() ||
        !ChartSatellites->axisRect()->rect().contains(position.toPoint()))
        return {};
    // Row r covers r - 0.5 to r + 0.5, so 3.4 gives row 3 and 3.6 gives row 4. Rounding at the
    // very edge can give -1 or the row count, which the next check turns away.
    const int row = int(std::lround(ChartSatellites->yAxis->pixelToCoord(position.y())));
    if (row < 0 || row >= FRowPrns.size())
        return {};
    // A day count is a fraction, so the product is rounded back to whole seconds before the
    // nearest minute is sought.
    const double seconds = std::round(Charts::toDayCount(ChartSatellites->xAxis->pixelToCoord(position.x())) *
                                      DayCount::SecondsPerDay);
    return FMap.readout(FMap.nearestMinute(seconds), FRowPrns[row], CheckBoxCompare->isChecked());
}

void TFormSatellites::ChartSatellitesMouseMove(QMouseEvent *event) {
    LabelReadout->setText(readoutAt(event->position()));
}

void TFormSatellites::showRange(const QCPRange &range) {
    // An unchanged range ends here, so one handed back after OnRangeChosen costs no second replot.
    if (ChartSatellites->xAxis->range() == range)
        return;
    ChartSatellites->xAxis->setRange(range);
    ChartSatellites->replot(QCustomPlot::rpQueuedReplot);
}

// Home and F act as on the charts; Escape still closes the view.
void TFormSatellites::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_F)
        Q_EMIT OnKeyPressed(event->key(), event->modifiers());
    else
        QDialog::keyPressEvent(event);
}

} // namespace Tessmoor
