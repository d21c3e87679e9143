// The drawn picture of a period: at any size, with title, period, charts and coverage, and
// never a piece of the window (buttons, the readout at the cursor).
#include "Charts.h"
#include "ChartsPicture.h"
#include "DayCount.h"
#include "PngExport.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "TimeChart.h"
#include "Timer.h"

#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {
const QDate Day(2024, 3, 10);

bool holdsColour(const QImage &image, const QRect &area, const QColor &colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The longest horizontal run of pixels of exactly this colour: a box's edge is one, the
// edges of letters are not.
int longestRun(const QImage &image, const QColor &colour) {
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y) == colour ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A square of `side` pixels all of this colour somewhere: a widget's face is one, the edges of
// letters drawn smoothly (which may take any grey, the face's too) are not.
bool holdsSquare(const QImage &image, const QColor &colour, int side) {
    for (int y = 0; y + side <= image.height(); ++y)
        for (int x = 0; x + side <= image.width(); ++x) {
            bool all = true;
            for (int dy = 0; all && dy < side; ++dy)
                for (int dx = 0; all && dx < side; ++dx)
                    all = image.pixelColor(x + dx, y + dy) == colour;
            if (all)
                return true;
        }
    return false;
}

int pixelsOf(const QImage &image, const QColor &colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}
} // namespace

class TestChartsPicture : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    TAnalysisResult FDay;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QLocale::setDefault(QLocale::c());
        TestLogs::TLogShape shape;
        shape.minutes = 120;
        FDay = analyseLogs({TestLogs::writeDayLog(FDir.path(), Day, shape)}, QString());
    }

    void thePictureHasTheSizeAskedWithTheChartsInTheirThirds_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the window's first size") << QSize(772, 556);
        QTest::newRow("wide") << QSize(1600, 900);
        QTest::newRow("the smallest") << QSize(640, 480);
        QTest::newRow("tall") << QSize(700, 1400);
    }
    void thePictureHasTheSizeAskedWithTheChartsInTheirThirds() {
        QFETCH(QSize, size);
        const QImage picture = ChartsPicture::image(FDay, size);
        QCOMPARE(picture.size(), size);
        const int w = size.width(), h = size.height();
        // Strength on top, PDOP in the middle, the signal and mode at the bottom.
        QVERIFY(holdsColour(picture, QRect(0, 0, w, h / 3), QColor(0, 128, 255)));
        QVERIFY(!holdsColour(picture, QRect(0, h / 3 + 8, w, h / 3 - 16), QColor(0, 128, 255)));
        QVERIFY(holdsColour(picture, QRect(0, h / 3, w, h / 3), QColor(128, 0, 128)));
        QVERIFY(holdsColour(picture, QRect(0, h * 2 / 3, w, h / 3), QColor(0, 128, 192)));
        // Title and period are written in the top line, the summary in the bottom lines.
        QVERIFY(holdsColour(picture, QRect(0, 0, w / 4, 16), Qt::black));
        QVERIFY(holdsColour(picture, QRect(w * 3 / 4, 0, w / 4, 16), Qt::black));
        QVERIFY(holdsColour(picture, QRect(0, h - 40, w / 4, 40), Qt::black));
    }

    void theTextsNameThePeriodDrawnAndItsCoverage_data() {
        QTest::addColumn<double>("from"); // hours of the day; negative: the loaded days
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("period");
        QTest::newRow("the loaded day") << -1.0 << -1.0 << "2024-Mar-10, 1 day";
        QTest::newRow("a zoomed hour") << 10.0 << 11.0 << "2024-Mar-10 10:00 to 11:00";
    }
    void theTextsNameThePeriodDrawnAndItsCoverage() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, period);
        ChartsPicture::TOptions options;
        options.utcNow = DayCount::fromDate(Day.addDays(3));
        const double day = DayCount::fromDate(Day);
        if (from >= 0)
            options.span = std::pair{day + from / 24, day + to / 24};
        const ChartsPicture::TCaptions texts = ChartsPicture::captions(FDay, options);
        QCOMPARE(texts.period, period);
        QCOMPARE(texts.title, QStringLiteral("Velkor TX90M - Signal Quality Analysis - from Ostwyn"));
        QCOMPARE(texts.coverage, loadCoverageText(FDay.timeLines, options.utcNow).replace(" (", "\n("));
        QCOMPARE(texts.summary, QString(FDay.summary + '\n' + FDay.notes).replace('\r', '\n'));
    }

    void theWindowsPictureHoldsNoButtonAndNoReadout() {
        TFormMain form(QStringList{});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.TimerRun->setEnabled(false);
        form.applyAnalysis(FDay);
        auto *chart = static_cast<TTimeChart *>(form.ChartPDOP);
        form.redrawCharts();
        chart->showReadout(QPointF(Charts::plotLeft(chart) + 40, chart->height() / 2));
        QVERIFY(!chart->readoutText().isEmpty());
        chart->replot(QCustomPlot::rpImmediateRefresh);

        // The window as it stands shows both: the detectors see them there.
        const QImage window = form.grab().toImage();
        const QColor face = form.palette().color(QPalette::Window);
        const QColor readoutEdge(160, 160, 160);
        QVERIFY(pixelsOf(window, face) > 10000);
        QVERIFY(holdsSquare(window, face, 4));
        QVERIFY(longestRun(window, readoutEdge) >= 20);

        const QString path = FDir.filePath("window.png");
        saveWindowPng(form, path);
        const QImage picture(path);
        QCOMPARE(picture.size(), form.size());
        QVERIFY(!holdsSquare(picture, face, 4));
        QVERIFY(longestRun(picture, readoutEdge) < 20);
        // The buttons' own texts are nowhere: the picture's lowest lines are the summary's.
        QVERIFY(!holdsColour(picture, form.ButtonClose->geometry(), face));
    }

    void aPictureDrawsIntoAnyRectangleOfAPainter() {
        // A report places the charts in a part of its page; nothing is drawn outside it.
        QImage page(1000, 800, QImage::Format_ARGB32_Premultiplied);
        page.fill(QColor(255, 255, 0));
        {
            QPainter painter(&page);
            ChartsPicture::paint(painter, QRectF(100, 200, 800, 500), FDay);
        }
        const QColor yellow(255, 255, 0);
        QCOMPARE(page.pixelColor(99, 300), yellow);
        QCOMPARE(page.pixelColor(500, 199), yellow);
        QCOMPARE(page.pixelColor(901, 300), yellow);
        QCOMPARE(page.pixelColor(500, 701), yellow);
        QVERIFY(!holdsColour(page, QRect(100, 200, 800, 500), yellow));
        QVERIFY(holdsColour(page, QRect(100, 200 + 500 / 3, 800, 500 / 3), QColor(128, 0, 128)));
    }
};

QTEST_MAIN(TestChartsPicture)
#include "tst_ChartsPicture.moc"
