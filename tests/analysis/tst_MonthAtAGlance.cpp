// A generated month in the window at 904 pixels: drawn at its own scale, its hole and its dip
// in sight, its short silences banded, the readout naming a column's span, no text over
// another.
#include "Charts.h"
#include "DayCount.h"
#include "GapBands.h"
#include "GeneratedMonth.h"
#include "MinuteGraph.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "TimeChart.h"
#include "Timer.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {
double badDayAt(int second) {
    return DayCount::fromDate(GeneratedMonth::BadDay) + second / 86400.0;
}

} // namespace

class TestMonthAtAGlance : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QStringList FMonth;

    void loadMonth(TFormMain &form) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.TimerRun->setEnabled(false);
        form.resize(904, 640);
        form.openFiles(FMonth);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading() && form.fileList() == FMonth, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(form.Series3->dataCount() > 0, 30000);
        form.redrawCharts();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QLocale::setDefault(QLocale::c());
        FMonth = GeneratedMonth::write(FDir.path());
        QCOMPARE(FMonth.size(), 31);
    }

    void theHoleTheDipAndTheSilencesAreInSightAt904Pixels() {
        using namespace GeneratedMonth;
        TFormMain form(QStringList{});
        loadMonth(form);
        // Asked for 904 pixels; the window widens itself where its strip's texts need it.
        QVERIFY(form.width() >= 904);
        QCustomPlot *chart = form.ChartStrength;
        const auto *strength = qobject_cast<TMinuteGraph *>(form.Series3);
        QVERIFY(strength->drewColumns());
        const QImage picture = chart->toPixmap().toImage();
        const QRect plot = chart->axisRect()->rect();

        // The hole's band: at least two columns of its colour above the series' bands (where the
        // columns either side of the hole reach) and between the grid lines.
        const int holeX =
            qRound(chart->xAxis->coordToPixel(Charts::toChartTime(badDayAt((Hole.from + Hole.to) / 2))));
        int bandColumns = 0;
        for (int x = holeX - 3; x <= holeX + 3; ++x)
            bandColumns +=
                picture.pixelColor(x, qRound(chart->yAxis->coordToPixel(9))) == GapBands::GapColour &&
                picture.pixelColor(x, qRound(chart->yAxis->coordToPixel(9.6))) == GapBands::GapColour;
        QVERIFY2(bandColumns >= 2, qPrintable(QString::number(bandColumns)));

        // The dip: the strength's mean line (smoothed) runs below 1 there, while
        // the column before the bad day stands well above it.
        auto meanPixelAt = [&](double dayCount) {
            const double x = chart->xAxis->coordToPixel(Charts::toChartTime(dayCount));
            const double left = chart->xAxis->coordToPixel(chart->xAxis->range().lower);
            const int column = int(x - left);
            const double width =
                (chart->xAxis->range().upper - chart->xAxis->range().lower) /
                std::max(1, int(chart->xAxis->coordToPixel(chart->xAxis->range().upper) - left));
            const double from = chart->xAxis->range().lower + column * width;
            return strength->columnsOf(from, from + width, 1).front();
        };
        const TMinuteGraph::TColumn dip = meanPixelAt(badDayAt((Dip.from + Dip.to) / 2));
        QVERIFY2(dip.count > 0 && dip.mean < 1.0, qPrintable(QString::number(dip.mean)));
        const int dipX =
            qRound(chart->xAxis->coordToPixel(Charts::toChartTime(badDayAt((Dip.from + Dip.to) / 2))));
        bool dipDrawn = false;
        for (int x = dipX - 1; x <= dipX + 1; ++x)
            for (int y = qRound(chart->yAxis->coordToPixel(1.0)); y <= plot.bottom(); ++y) {
                // Strength's blue, or Num good's dark green drawn over it at the same low value.
                const QColor c = picture.pixelColor(x, y);
                dipDrawn = dipDrawn || (c.blue() > 200 && c.red() < 120) ||
                           (c.green() > 30 && c.green() < 110 && c.red() < 60 && c.blue() < 60);
            }
        QVERIFY(dipDrawn);
        const TMinuteGraph::TColumn before = meanPixelAt(DayCount::fromDate(BadDay.addDays(-1)) + 11.0 / 24);
        QVERIFY2(before.count > 0 && before.mean > 3.0, qPrintable(QString::number(before.mean)));

        // The short silences have their thin bands.
        QCOMPARE(GapBands::shownSilences(chart).size(), 2);

        // The notes name the period's last date too; what Copy carries stays as --report's.
        QVERIFY2(
            form.LabelNotes->text().startsWith(QStringLiteral("2026-Dec-01 from 00:00 to 2026-Dec-31 23:5")),
            qPrintable(form.LabelNotes->text()));
        QVERIFY(form.notesCaption().startsWith(QStringLiteral("2026-Dec-01 from 00:00 to 23:5")));

        // The views are found without knowing the right-click: a hint says it, its tooltip
        // lists the keys.
        QVERIFY(form.LabelHint->isVisible());
        QVERIFY(form.LabelHint->toolTip().contains(QStringLiteral("N, P")));
        QVERIFY(!form.LabelHint->geometry().intersects(form.LabelFolder->geometry()));
        QVERIFY(form.ChartStrength->geometry().contains(form.LabelHint->geometry()));

        // No text over another: the coverage beside the summary, the period beside the notes.
        for (const QWidget *label :
             {static_cast<QWidget *>(form.LabelCoverage), static_cast<QWidget *>(form.LabelPeriod)})
            for (const QWidget *other :
                 {static_cast<QWidget *>(form.LabelSummary), static_cast<QWidget *>(form.LabelNotes),
                  static_cast<QWidget *>(form.ButtonClose)})
                QVERIFY2(!label->geometry().intersects(other->geometry()) || !label->isVisible(),
                         qPrintable(label->objectName() + " over " + other->objectName()));
    }

    void theReadoutNamesTheSpanOfAColumn() {
        TFormMain form(QStringList{});
        loadMonth(form);
        auto *chart = static_cast<TTimeChart *>(form.ChartStrength);
        const double x =
            chart->xAxis->coordToPixel(Charts::toChartTime(DayCount::fromDate(QDate(2026, 12, 5)) + 0.5));
        chart->showReadout(QPointF(x, chart->axisRect()->center().y()));
        const QString text = chart->readoutText();
        static const QRegularExpression form_(
            QStringLiteral("^05 Dec \\d\\d:\\d\\d\u2013\\d\\d:\\d\\d:  Strength mean \\d+\\.\\d, min "
                           "\\d+\\.\\d, max \\d+\\.\\d  "
                           "Num good mean .*  2D/3D fix (No fix|2D|3D)(\u2013(2D|3D))?$"));
        QVERIFY2(form_.match(text).hasMatch(), qPrintable(text));
        // Zoomed to an hour, it reads minute by minute again.
        form.zoomCharts(DayCount::fromDate(QDate(2026, 12, 5)) + 10.25 / 24,
                        DayCount::fromDate(QDate(2026, 12, 5)) + 11.25 / 24);
        form.redrawCharts();
        chart->showReadout(QPointF(chart->axisRect()->center().x(), chart->axisRect()->center().y()));
        QVERIFY2(
            chart->readoutText().contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d  Strength \\d"))),
            qPrintable(chart->readoutText()));
    }
};

QTEST_MAIN(TestMonthAtAGlance)
#include "tst_MonthAtAGlance.moc"
