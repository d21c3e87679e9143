// A crowded span drawn at its own scale: the pyramid sums any run of points as a walk over
// them would, a series' columns hold exactly the points a walk puts there, and the bands
// fill the same pixels whether drawn into the window's buffers or recorded for a picture.
#include "ColumnPyramid.h"
#include "MinuteGraph.h"
#include "QCustomPlot.h"

#include <QPicture>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <numeric>

using namespace Tessmoor;

namespace {
using TSummary = TColumnPyramid::TSummary;

TSummary walked(const std::vector<double> &values, const std::vector<qsizetype> &skipped, qsizetype begin,
                qsizetype end) {
    TSummary s;
    for (qsizetype i = begin; i < end; ++i)
        if (!std::binary_search(skipped.begin(), skipped.end(), i))
            s.add(values[size_t(i)]);
    return s;
}

// Minutes with holes and the gap rule's baseline points at their edges, values that wander.
struct TSeries {
    QVector<double> keys, values;
    std::vector<qsizetype> baseline;
};
TSeries minutes(int count, quint32 seed) {
    TSeries s;
    QRandomGenerator random(seed);
    double key = 1000 * 60;
    for (int i = 0; i < count; ++i) {
        if (random.bounded(200) == 0) {
            s.baseline.push_back(s.keys.size());
            s.keys << key;
            s.values << 0;
            key += 60 * (9 + random.bounded(600));
            s.baseline.push_back(s.keys.size());
            s.keys << key;
            s.values << 0;
        }
        s.keys << key;
        s.values << 2 + 6 * std::sin(i / 300.0) + random.bounded(3.0);
        key += 60;
    }
    return s;
}

// The columns as a walk over every point gives them: point k in column (k - lower) * scale.
std::vector<TMinuteGraph::TColumn> walkedColumns(const TSeries &s, double lower, double upper, int columns) {
    std::vector<TMinuteGraph::TColumn> result(static_cast<size_t>(columns));
    const double scale = columns / (upper - lower);
    for (qsizetype i = 0; i < s.keys.size(); ++i) {
        const double k = s.keys[i];
        if (k < lower || k > upper || std::binary_search(s.baseline.begin(), s.baseline.end(), i))
            continue;
        auto &c = result[size_t(std::min<qsizetype>(columns - 1, qsizetype((k - lower) * scale)))];
        const double v = s.values[i];
        c.lowest = c.count ? std::min(c.lowest, v) : v;
        c.highest = c.count ? std::max(c.highest, v) : v;
        c.mean += v;
        ++c.count;
    }
    for (auto &c : result)
        if (c.count)
            c.mean /= double(c.count);
    return result;
}

// A chart of one crowded series and nothing else: no axes, grid, legend or line, so that
// only the bands are drawn.
struct TBandChart {
    QCustomPlot chart;
    TMinuteGraph *series;
    explicit TBandChart(const TSeries &s) : series(new TMinuteGraph(chart.xAxis, chart.yAxis)) {
        chart.resize(400, 150);
        chart.setBackground(Qt::white);
        chart.axisRect()->setAutoMargins(QCP::msNone);
        chart.axisRect()->setMargins(QMargins(7, 5, 9, 6));
        for (QCPAxis *axis : chart.axisRect()->axes()) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
        series->setPen(QPen(QColor(0, 128, 255, 0))); // the band keeps the colour, the line is unseen
        series->setMinutes(s.keys, s.values, s.baseline);
        chart.xAxis->setRange(s.keys.first(), s.keys.last());
        chart.yAxis->setRange(-1, 12);
    }
};
} // namespace

class TestMinuteColumns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePyramidSumsEveryRunAsAWalkDoes_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<qsizetype>>("skipped");
        QTest::newRow("empty") << 0 << std::vector<qsizetype>{};
        QTest::newRow("under a block") << 11 << std::vector<qsizetype>{3};
        QTest::newRow("blocks and a part") << 181 << std::vector<qsizetype>{0, 15, 16, 17, 100, 180};
        QTest::newRow("a whole block skipped") << 97 << [] {
            std::vector<qsizetype> v;
            for (qsizetype i = 32; i < 48; ++i)
                v.push_back(i);
            return v;
        }();
        QTest::newRow("all skipped") << 40 << [] {
            std::vector<qsizetype> v(40);
            std::iota(v.begin(), v.end(), 0);
            return v;
        }();
    }
    void thePyramidSumsEveryRunAsAWalkDoes() {
        QFETCH(int, count);
        QFETCH(std::vector<qsizetype>, skipped);
        std::vector<double> values;
        for (int i = 0; i < count; ++i)
            values.push_back(std::fmod(i * 7.3, 11.0) - 3);
        auto value = [&values](qsizetype i) { return values[size_t(i)]; };
        const TColumnPyramid pyramid(count, skipped, value);
        QCOMPARE(pyramid.size(), count);
        for (qsizetype b = 0; b <= count; ++b)
            for (qsizetype e = b; e <= count; ++e) {
                const TSummary got = pyramid.over(b, e, value), want = walked(values, skipped, b, e);
                QCOMPARE(got.count, want.count);
                if (want.count == 0)
                    continue;
                QCOMPARE(got.lowest, want.lowest);
                QCOMPARE(got.highest, want.highest);
                QVERIFY2(std::abs(got.sum - want.sum) < 1e-9,
                         qPrintable(QStringLiteral("%1..%2").arg(b).arg(e)));
            }
        // Ends beyond the series are clipped.
        QCOMPARE(pyramid.over(-5, count + 5, value).count, walked(values, skipped, 0, count).count);
    }

    void aSeriesColumnsHoldThePointsAWalkPutsThere_data() {
        QTest::addColumn<double>("from"); // share of the series' span
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("columns");
        QTest::newRow("all, a chart's width") << 0.0 << 1.0 << 700;
        QTest::newRow("all, few columns") << 0.0 << 1.0 << 3;
        QTest::newRow("one column") << 0.0 << 1.0 << 1;
        QTest::newRow("a middle stretch") << 0.31 << 0.47 << 250;
        QTest::newRow("more columns than points") << 0.5 << 0.5001 << 50;
        QTest::newRow("beyond both ends") << -0.2 << 1.3 << 400;
    }
    void aSeriesColumnsHoldThePointsAWalkPutsThere() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, columns);
        const TSeries s = minutes(60000, 38);
        QCustomPlot chart;
        auto *series = new TMinuteGraph(chart.xAxis, chart.yAxis);
        series->setMinutes(s.keys, s.values, s.baseline);
        const double first = s.keys.first(), span = s.keys.last() - first;
        // Ends on a minute too, where a point lies on a column's edge.
        for (const double shift : {0.0, 17.5}) {
            const double lower = std::round(first + from * span) + shift, upper = first + to * span;
            const auto got = series->columnsOf(lower, upper, columns);
            const auto want = walkedColumns(s, lower, upper, columns);
            QCOMPARE(got.size(), want.size());
            for (size_t c = 0; c < want.size(); ++c) {
                QCOMPARE(got[c].count, want[c].count);
                if (want[c].count == 0)
                    continue;
                QCOMPARE(got[c].lowest, want[c].lowest);
                QCOMPARE(got[c].highest, want[c].highest);
                QVERIFY(std::abs(got[c].mean - want[c].mean) < 1e-9);
            }
        }
        QVERIFY(series->columnsOf(first, first, 10)[0].count == 0); // an empty span has no points
    }

    void theBandsFillTheSamePixelsInTheWindowAndInAPicture_data() {
        QTest::addColumn<int>("ratio");
        QTest::newRow("a screen") << 1;
        QTest::newRow("a high-density screen") << 2;
    }
    void theBandsFillTheSamePixelsInTheWindowAndInAPicture() {
        QFETCH(int, ratio);
        const TSeries s = minutes(20000, 7);
        // Drawn straight into an image (the window's buffers), and recorded as a picture
        // (the exports), then played into an image of the same size.
        auto target = [ratio] {
            QImage image(400 * ratio, 150 * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            return image;
        };
        TBandChart raster(s);
        QImage drawn = target();
        {
            QCPPainter painter(&drawn);
            raster.chart.toPainter(&painter, 400, 150);
        }
        QVERIFY(raster.series->drewColumns());

        TBandChart vector(s);
        QPicture picture;
        {
            QCPPainter recorder(&picture);
            vector.chart.toPainter(&recorder, 400, 150);
        }
        QVERIFY(vector.series->drewColumns());
        QImage played = target();
        {
            QPainter painter(&played);
            painter.drawPicture(0, 0, picture);
        }
        QCOMPARE(played, drawn);

        // Each column's band runs from its highest value's pixel to its lowest's, both
        // included, in the series' colour over white, and nothing is drawn outside the plot.
        const QRect plot = raster.chart.axisRect()->rect();
        const int columns = plot.width();
        const QCPRange range = raster.chart.xAxis->range();
        const auto cells = raster.series->columnsOf(range.lower, range.upper, columns);
        const QColor band = raster.series->bandColour();
        const auto over = [&](int base, int c) {
            return (c * band.alpha() + base * (255 - band.alpha()) + 127) / 255;
        };
        const QRgb inside = qRgb(over(255, band.red()), over(255, band.green()), over(255, band.blue()));
        int banded = 0;
        for (int c = 0; c < columns; ++c) {
            const int x = plot.left() + c;
            if (cells[size_t(c)].count == 0) {
                QCOMPARE(drawn.pixel(x * ratio, plot.center().y() * ratio), qRgb(255, 255, 255));
                continue;
            }
            const int top = qRound(raster.chart.yAxis->coordToPixel(cells[size_t(c)].highest));
            const int bottom = qRound(raster.chart.yAxis->coordToPixel(cells[size_t(c)].lowest)) + 1;
            for (int y = 0; y < 150; ++y) {
                // The chart's own clip lies a row above its plot rectangle: its edge rows are left out.
                const bool edge = y == plot.top() - 1 || y == plot.top() || y == plot.bottom();
                const bool in = y >= top && y < bottom && plot.contains(x, y);
                const QRgb p = drawn.pixel(x * ratio, y * ratio);
                QVERIFY2(edge ||
                             (in ? qAbs(qRed(p) - qRed(inside)) <= 1 && qAbs(qBlue(p) - qBlue(inside)) <= 1
                                 : p == qRgb(255, 255, 255)),
                         qPrintable(QStringLiteral("column %1 row %2").arg(c).arg(y)));
            }
            ++banded;
        }
        QVERIFY(banded > columns / 2);
        for (int y = 0; y < 150; ++y) {
            QCOMPARE(drawn.pixel(plot.left() * ratio - 1, y * ratio), qRgb(255, 255, 255));
            QCOMPARE(drawn.pixel((plot.right() + 1) * ratio, y * ratio), qRgb(255, 255, 255));
        }
    }
};

QTEST_MAIN(TestMinuteColumns)
#include "tst_MinuteColumns.moc"
