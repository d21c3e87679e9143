// The analysis window's charts as a user explores them: zoom and pan on the linked time
// axes, the way back to the loaded days, the readout at the cursor, the context menu, and
// the bottom axes' labels over a day, a few days and a month.
#include "Charts.h"
#include "DayCount.h"
#include "FormFixture.h"
#include "GapBands.h"
#include "MinuteGraph.h"
#include "PngExport.h"
#include "ProgramRun.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "TimeAxis.h"
#include "TimeChart.h"
#include "Timer.h"

#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Tessmoor;
using TestLogs::TLogShape;

namespace {
const QDate Day(2026, 1, 5);

QList<QCustomPlot *> chartsOf(const TFormMain &form) {
    return form.charts();
}

bool near(double a, double b) {
    return qAbs(a - b) < 1e-6;
}

double widthOf(const QCPRange &r) {
    return r.upper - r.lower;
}

// All three bottom axes show one range.
void verifyLinked(const TFormMain &form) {
    const QCPRange r = form.ChartStrength->xAxis->range();
    for (QCustomPlot *chart : chartsOf(form)) {
        QVERIFY2(qAbs(chart->xAxis->range().lower - r.lower) < 1e-3, qPrintable(chart->objectName()));
        QVERIFY2(qAbs(chart->xAxis->range().upper - r.upper) < 1e-3, qPrintable(chart->objectName()));
    }
}

QPoint plotPoint(QCustomPlot *chart, double chartTime) {
    return QPoint(qRound(chart->xAxis->coordToPixel(chartTime)), chart->axisRect()->center().y());
}

void wheel(QCustomPlot *chart, QPoint at, int delta) {
    QWheelEvent event(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &event);
}

void mouse(QCustomPlot *chart, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, chart->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(chart, &event);
}

QVector<QString> labelsOf(QCustomPlot *chart) {
    return chart->xAxis->tickVectorLabels();
}

// 31 days of minute points from 2026-01-01 as the analysis makes them: Strength 5 with a
// two-hour dip to 1 on the 15th from 10:00, and no data on the 21st from 10:00 to 10:10 (a
// gap, with the gap rule's baseline points at its edges).
const double MonthStart = DayCount::fromDate(QDate(2026, 1, 1));
const double DipStart = DayCount::fromDate(QDate(2026, 1, 15)) + 10.0 / 24;
const double GapStart = DayCount::fromDate(QDate(2026, 1, 21)) + 10.0 / 24;
const double GapEnd = GapStart + 10.0 / 1440;

TAnalysisResult monthWithADipAndAGap() {
    TAnalysisResult r;
    const std::array<double, SeriesCount> values{5, 4, 1.6, 2, 90, 20};
    for (int m = 0; m < 31 * 1440; ++m) {
        const double x = MonthStart + m / 1440.0;
        if (x > GapStart + 1e-9 && x < GapEnd - 1e-9)
            continue;
        for (int s = 0; s < SeriesCount; ++s) {
            const double baseline = seriesBaseline(TSeriesIndex(s));
            if (std::abs(x - GapEnd) < 1e-9)
                r.series[s].append({x, baseline, true});
            double y = values[s];
            if (s == SeriesStrength && x >= DipStart && x < DipStart + 2.0 / 24)
                y = 1;
            r.series[s].append({x, y});
            if (std::abs(x - GapStart) < 1e-9)
                r.series[s].append({x, baseline, true});
        }
    }
    r.firstDay = MonthStart;
    r.lastDay = MonthStart + 30;
    r.notes = QStringLiteral("2026-Jan-01 from 00:00 to 23:59, 1 lines");
    r.summary = QStringLiteral("Fix summary not available\rMode summary not available");
    const auto seconds = [](double dayCount) { return qint64(std::llround(dayCount * 86400)); };
    r.timeLines.validTimeLines = 1;
    r.timeLines.first = seconds(MonthStart);
    r.timeLines.last = seconds(MonthStart + 31) - 60;
    r.timeLines.firstDay = qint64(MonthStart);
    r.timeLines.lastDay = qint64(MonthStart) + 30;
    r.timeLines.events = {{TEvent::Gap, seconds(GapStart), seconds(GapEnd)}};
    return r;
}

} // namespace

class TestTessmoorCharts : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString log(const QDate &date, const TLogShape &shape = {}) {
        return TestLogs::writeDayLog(FDir.path(), date, shape);
    }

    // Day logs of five minutes each from the first of January, `days` of them.
    QStringList month(int days) {
        QStringList names;
        for (int i = 0; i < days; ++i)
            names << log(QDate(2026, 1, 1).addDays(i));
        return names;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QLocale::setDefault(QLocale::c());
    }

    void zoomChartsShowsTheSpanOnAllThreeCharts() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {log(Day)});
        const double d = DayCount::fromDate(Day);
        form.zoomCharts(d + 10.0 / 24, d + 11.0 / 24);
        for (QCustomPlot *chart : chartsOf(form)) {
            const auto [first, last] = Charts::dayRange(chart);
            QVERIFY2(near(first, d + 10.0 / 24) && near(last, d + 11.0 / 24),
                     qPrintable(chart->objectName()));
            QVERIFY(!Charts::isAutomatic(chart->xAxis));
        }
        // Reversed ends are the same span.
        form.zoomCharts(d + 0.75, d + 0.5);
        for (QCustomPlot *chart : chartsOf(form))
            QVERIFY(near(Charts::dayRange(chart).first, d + 0.5) &&
                    near(Charts::dayRange(chart).second, d + 0.75));
        // A moment widens to the smallest span about itself; nonsense changes nothing.
        form.zoomCharts(d + 0.5, d + 0.5);
        QCOMPARE(qRound(widthOf(form.ChartMode->xAxis->range())), 300);
        QVERIFY(near(Charts::dayRange(form.ChartMode).first, d + 0.5 - 150.0 / 86400));
        form.zoomCharts(qQNaN(), d);
        QCOMPARE(qRound(widthOf(form.ChartMode->xAxis->range())), 300);
    }

    void theDaysLastMinuteLiesInsideTheRange() {
        TFormMain form(QStringList{});
        showQuietly(form);
        TLogShape evening;
        evening.startHour = 23;
        evening.startMinute = 55;
        load(form, {log(Day, evening)});
        const double lastKey = (form.Series3->data()->constEnd() - 1)->key;
        QVERIFY(Charts::toDayCount(lastKey) >= DayCount::fromDate(Day) + DayCount::fromTime(23, 59, 0));
        for (QCustomPlot *chart : chartsOf(form))
            QVERIFY(chart->xAxis->range().contains(lastKey));
    }

    void theWheelZoomsAllThreeTimeAxesAndOnlyThem() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {log(Day)});
        form.redrawCharts();
        const QCPRange day = form.ChartPDOP->xAxis->range();
        const QCPRange pdopValues = form.ChartPDOP->yAxis->range();
        const double noon = (day.lower + day.upper) / 2;
        wheel(form.ChartPDOP, plotPoint(form.ChartPDOP, noon), 120);
        const QCPRange zoomed = form.ChartStrength->xAxis->range();
        QVERIFY(widthOf(zoomed) < widthOf(day));
        QVERIFY(zoomed.contains(noon));
        verifyLinked(form);
        QCOMPARE(form.ChartPDOP->yAxis->range(), pdopValues);
        for (QCustomPlot *chart : chartsOf(form))
            QVERIFY(!Charts::isAutomatic(chart->xAxis));
        // Outwards again, but not beyond two days about the shown one.
        for (int i = 0; i < 40; ++i)
            wheel(form.ChartMode, plotPoint(form.ChartMode, noon), -120);
        QVERIFY(qAbs(widthOf(form.ChartMode->xAxis->range()) - 2 * 86400) < 1);
        verifyLinked(form);
        // Inwards, down to five minutes at most.
        for (int i = 0; i < 80; ++i)
            wheel(form.ChartStrength, plotPoint(form.ChartStrength, noon), 120);
        QVERIFY(qAbs(widthOf(form.ChartMode->xAxis->range()) - 300) < 1);
        verifyLinked(form);
    }

    void aDragPansAllThreeTimeAxes() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {log(Day)});
        form.redrawCharts();
        const QCPRange day = form.ChartMode->xAxis->range();
        const QPoint from = form.ChartMode->axisRect()->center();
        const QPoint to = from + QPoint(100, 30);
        mouse(form.ChartMode, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(form.ChartMode, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(form.ChartMode, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // The time under the cursor moved with it: the range moved to earlier times, kept its size.
        const QCPRange panned = form.ChartPDOP->xAxis->range();
        const double secondsPerPixel = widthOf(day) / form.ChartMode->axisRect()->width();
        QVERIFY(qAbs((day.lower - panned.lower) - 100 * secondsPerPixel) < secondsPerPixel);
        QVERIFY(qAbs(widthOf(panned) - widthOf(day)) < 1e-3);
        verifyLinked(form);
        QCOMPARE(form.ChartMode->yAxis->range(), QCPRange(0, 100));
    }

    void doubleClickReturnsToTheDayAndFromThereFitsTheData() {
        TFormMain form(QStringList{});
        showQuietly(form);
        TLogShape hour;
        hour.minutes = 60;
        load(form, {log(Day, hour)});
        form.redrawCharts();
        const QCPRange day = form.ChartStrength->xAxis->range();
        const double d = DayCount::fromDate(Day);
        form.zoomCharts(d + 0.2, d + 0.3);

        const QPoint at = form.ChartPDOP->axisRect()->center();
        mouse(form.ChartPDOP, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(form.ChartMode->xAxis->range(), day);
        verifyLinked(form);

        // At the day already: from the first to the last point of all series, within the hour.
        mouse(form.ChartPDOP, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        double first = qInf();
        double last = -qInf();
        for (QCustomPlot *chart : chartsOf(form))
            for (int i = 0; i < chart->graphCount(); ++i) {
                first = qMin(first, chart->graph(i)->data()->constBegin()->key);
                last = qMax(last, (chart->graph(i)->data()->constEnd() - 1)->key);
            }
        QCOMPARE(form.ChartMode->xAxis->range(), QCPRange(first, last));
        QVERIFY(Charts::toDayCount(first) >= d + DayCount::fromTime(10, 0, 0));
        QVERIFY(Charts::toDayCount(last) <= d + DayCount::fromTime(11, 0, 0));
        verifyLinked(form);
    }

    void homeReturnsToTheDayAndFFitsTheData() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {log(Day)});
        const QCPRange day = form.ChartStrength->xAxis->range();
        const double d = DayCount::fromDate(Day);

        QTest::keyClick(&form, Qt::Key_F);
        const auto [first, last] = Charts::dayRange(form.ChartPDOP);
        // Five minutes of data, 10:00 to 10:04: widened to the smallest span about them.
        QVERIFY(qAbs((first + last) / 2 - (d + DayCount::fromTime(10, 2, 0))) < DayCount::fromTime(0, 1, 0));
        QCOMPARE(qRound(widthOf(form.ChartPDOP->xAxis->range())), 300);
        verifyLinked(form);

        QTest::keyClick(&form, Qt::Key_Home);
        QCOMPARE(form.ChartPDOP->xAxis->range(), day);
        verifyLinked(form);
        // Ctrl+F is not F.
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(form.ChartPDOP->xAxis->range(), day);
    }

    // A time line cut in its year reads as the year 202 and closes a minute there, where no
    // chart shows it: F fits the loaded day's points, not a span two thousand years wide.
    void fFitsTheDataOfTheLoadedDaysOnly() {
        QStringList lines = TestLogs::dayLines(Day);
        const int cut = int(lines.indexOf(QRegularExpression(QStringLiteral("UTC Time  : 10:02:01 .*"))));
        QVERIFY(cut > 0);
        lines[cut].chop(1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("2026-01-05_rx_data.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        file.close();
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {path});
        QTest::keyClick(&form, Qt::Key_F);
        const auto [first, last] = Charts::dayRange(form.ChartPDOP);
        const double d = DayCount::fromDate(Day);
        QVERIFY2(first >= d + DayCount::fromTime(9, 55, 0) && last <= d + DayCount::fromTime(10, 10, 0),
                 qPrintable(QStringLiteral("%1 to %2").arg(first - d).arg(last - d)));
        verifyLinked(form);
    }

    void theReadoutNamesTheTimeAndEachSeriesAtTheCursor() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {log(Day)});
        const double d = DayCount::fromDate(Day);
        form.zoomCharts(d + DayCount::fromTime(9, 58, 0), d + DayCount::fromTime(10, 8, 0));
        form.redrawCharts();
        const double at1002 = Charts::toChartTime(d + DayCount::fromTime(10, 2, 0));
        auto *strength = static_cast<TTimeChart *>(form.ChartStrength);
        // A little off the point: the readout takes the nearest minute.
        mouse(strength, QEvent::MouseMove, plotPoint(strength, at1002 + 12), Qt::NoButton, Qt::NoButton);

        auto valueAt = [at1002](const QCPGraph *series) {
            return series->data()->findBegin(at1002, false)->value;
        };
        QCOMPARE(form.Series1->data()->findBegin(at1002, false)->value, 1.6); // the test logs hold a 3D fix
        const QString expected = QStringLiteral("10:02  Strength %1  Num good %2  2D/3D fix 3D")
                                     .arg(QString::number(valueAt(form.Series3), 'f', 1),
                                          QString::number(valueAt(form.Series4), 'f', 1));
        QCOMPARE(strength->readoutText(), expected);

        auto *mode = static_cast<TTimeChart *>(form.ChartMode);
        mouse(mode, QEvent::MouseMove, plotPoint(mode, at1002 - 20), Qt::NoButton, Qt::NoButton);
        QVERIFY2(mode->readoutText().startsWith(QStringLiteral("10:02  Signal ")),
                 qPrintable(mode->readoutText()));
        QVERIFY2(mode->readoutText().contains(
                     QRegularExpression(QStringLiteral("  Mode (Inactive|Coarse|Fine)$"))),
                 qPrintable(mode->readoutText()));

        // Outside the plot, and on leaving the chart, the readout goes.
        mouse(strength, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
        QVERIFY(strength->readoutText().isEmpty());
        mouse(mode, QEvent::MouseMove, plotPoint(mode, at1002), Qt::NoButton, Qt::NoButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(mode, &leave);
        QVERIFY(mode->readoutText().isEmpty());
    }

    void aMonthIsDrawnInMinMaxColumnsThatKeepAShortDipAndAGapBandOfTwoPixels() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.applyAnalysis(monthWithADipAndAGap());
        form.redrawCharts();
        QCustomPlot *chart = form.ChartStrength;
        const QRect plot = chart->axisRect()->rect();
        // Each pixel column draws at most two of its points, however many minutes it holds.
        const auto *strength = qobject_cast<TMinuteGraph *>(form.Series3);
        QVERIFY(strength);
        QVERIFY2(strength->drawnPoints() <= 2 * (plot.width() + 1) + 2,
                 qPrintable(QString::number(strength->drawnPoints())));
        QVERIFY(strength->drawnPoints() < strength->dataCount() / 10);
        QCOMPARE(strength->dataCount(), 31 * 1440 - 9 + 2); // every point is kept

        const QImage picture = chart->toPixmap().toImage();
        // The two-hour dip, about two pixels wide, reaches down to its value: as the line where
        // a column lies wholly inside it, else as the columns' band of their lowest values (the
        // line's colour, light; which it is depends on where the columns fall, so on the fonts).
        const int dipX = qRound(chart->xAxis->coordToPixel(Charts::toChartTime(DipStart + 1.0 / 24)));
        const int dipY = qRound(chart->yAxis->coordToPixel(1));
        const QColor line = strength->pen().color();
        const QColor band = strength->bandColour();
        // The band over the white plot.
        const int bandRed = qRound(line.red() * band.alphaF() + 255 * (1 - band.alphaF()));
        bool dipSeen = false;
        for (int x = dipX - 1; x <= dipX + 1; ++x)
            for (int y = dipY - 2; y <= dipY + 2; ++y) {
                const QColor c = picture.pixelColor(x, y);
                dipSeen = dipSeen || (c.blue() > 200 && c.red() <= bandRed + 8);
            }
        QVERIFY(dipSeen);
        // The ten-minute gap is a fraction of a pixel in a month, but its band is two wide.
        const double gapX = chart->xAxis->coordToPixel(Charts::toChartTime((GapStart + GapEnd) / 2));
        int bandColumns = 0;
        for (int x = int(gapX) - 3; x <= int(gapX) + 3; ++x)
            bandColumns += picture.pixelColor(x, plot.top() + 3) == GapBands::GapColour;
        QVERIFY2(bandColumns >= 2, qPrintable(QString::number(bandColumns)));

        // Zoomed in to a day, every point of it is drawn.
        form.zoomCharts(DipStart - 0.5, DipStart + 0.5);
        form.redrawCharts();
        QVERIFY2(strength->drawnPoints() >= 1440 && strength->drawnPoints() <= 1443,
                 qPrintable(QString::number(strength->drawnPoints())));
    }

    void theReadoutSaysGapOverAGapAndNeverGivesABaselineAsAValue() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.applyAnalysis(monthWithADipAndAGap());
        form.zoomCharts(GapStart - 10.0 / 1440, GapEnd + 10.0 / 1440);
        form.redrawCharts();
        auto *strength = static_cast<TTimeChart *>(form.ChartStrength);
        const double middle = Charts::toChartTime((GapStart + GapEnd) / 2);
        mouse(strength, QEvent::MouseMove, plotPoint(strength, middle), Qt::NoButton, Qt::NoButton);
        QCOMPARE(strength->readoutText(), QStringLiteral("gap 10:00 to 10:10 (10 min)"));
        // At the minutes either side of the gap the series' own values, not the baseline 0.
        for (double edge : {GapStart, GapEnd}) {
            mouse(strength, QEvent::MouseMove,
                  plotPoint(strength, Charts::toChartTime(edge) + (edge == GapEnd ? 15 : -15)), Qt::NoButton,
                  Qt::NoButton);
            QVERIFY2(
                strength->readoutText().contains(QStringLiteral("Strength 5.0  Num good 4.0  2D/3D fix 3D")),
                qPrintable(strength->readoutText()));
        }
    }

    void theReadoutOverSeveralDaysGivesTheDate() {
        TFormMain form(QStringList{});
        showQuietly(form);
        // Two hours a day, pointed at in their middle: over three days a pixel spans several
        // minutes (more or fewer with the fonts' widths), which five minutes would not outlast.
        TLogShape twoHours;
        twoHours.minutes = 120;
        QStringList days;
        for (int i = 0; i < 3; ++i)
            days << log(QDate(2026, 1, 1).addDays(i), twoHours);
        load(form, days);
        form.redrawCharts();
        const double at =
            Charts::toChartTime(DayCount::fromDate(QDate(2026, 1, 2)) + DayCount::fromTime(11, 0, 0));
        auto *pdop = static_cast<TTimeChart *>(form.ChartPDOP);
        mouse(pdop, QEvent::MouseMove, plotPoint(pdop, at), Qt::NoButton, Qt::NoButton);
        QVERIFY2(pdop->readoutText().contains(
                     QRegularExpression(QStringLiteral("^02 Jan 1[01]:\\d\\d  PDOP \\d+\\.\\d$"))),
                 qPrintable(pdop->readoutText()));
    }

    void aRightClickOnAChartOpensTheWindowsMenu() {
        TFormMain form(QStringList{});
        showQuietly(form);
        for (QCustomPlot *chart : chartsOf(form)) {
            const QPoint at = chart->axisRect()->center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
            QApplication::sendEvent(chart, &event);
            QTRY_VERIFY2(form.PopupMenu->isVisible(), qPrintable(chart->objectName()));
            QCOMPARE(form.PopupMenu->actions().first(), form.PopupOpen);
            QVERIFY(form.PopupMenu->actions().contains(form.PopupCopy));
            QVERIFY(form.PopupMenu->actions().contains(form.PopupSavePng));
            form.PopupMenu->hide();
        }
    }

    void timeAxisLabels_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("zoomDay"); // 1-based day of the month to zoom into, 0 for none
        QTest::addColumn<int>("zoomHour");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("period");
        QTest::newRow("one day") << 1 << 0 << 0 << QStringList{"00:00", "03:00", "06:00", "09:00", "12:00",
                                                               "15:00", "18:00", "21:00", "00:00"}
                                 << "2026-Jan-01, 1 day";
        QTest::newRow("three days") << 3 << 0 << 0 << QStringList{"01 Jan", "02 Jan", "03 Jan", "04 Jan"}
                                    << "2026-Jan-01 to 2026-Jan-03, 3 days";
        // Weeks from Monday the 5th.
        QTest::newRow("31 days") << 31 << 0 << 0 << QStringList{"05 Jan", "12 Jan", "19 Jan", "26 Jan"}
                                 << "2026-Jan-01 to 2026-Jan-31, 31 days";
        QTest::newRow("an hour of the 31 days")
            << 31 << 15 << 10 << QStringList{"10:00", "10:10", "10:20", "10:30", "10:40", "10:50", "11:00"}
            << "2026-Jan-15 10:00 to 11:00";
    }

    void timeAxisLabels() {
        QFETCH(int, days);
        QFETCH(int, zoomDay);
        QFETCH(int, zoomHour);
        QFETCH(QStringList, labels);
        QFETCH(QString, period);
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, month(days));
        if (zoomDay > 0) {
            const double d = DayCount::fromDate(QDate(2026, 1, zoomDay));
            form.zoomCharts(d + zoomHour / 24.0, d + (zoomHour + 1) / 24.0);
        }
        form.redrawCharts();
        QCOMPARE(QStringList(labelsOf(form.ChartStrength).toList()), labels);
        QCOMPARE(labelsOf(form.ChartPDOP), labelsOf(form.ChartStrength));
        QCOMPARE(labelsOf(form.ChartMode), labelsOf(form.ChartStrength));
        QCOMPARE(form.periodCaption(), period);
        // The label stays clear of Close, whatever it has to leave out.
        QVERIFY(!form.LabelPeriod->text().isEmpty());
        QVERIFY(form.LabelPeriod->geometry().right() < form.ButtonClose->x());
        QVERIFY(form.LabelPeriod->x() > form.LabelNotes->geometry().right());
    }

    void zoomingFromAMonthIntoAnHourSwitchesTheLabels() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, month(31));
        form.redrawCharts();
        QVERIFY(labelsOf(form.ChartMode).first().endsWith(QLatin1String("Jan")));
        const double noon15 = Charts::toChartTime(DayCount::fromDate(QDate(2026, 1, 15)) + 0.5);
        int steps = 0;
        while (widthOf(form.ChartMode->xAxis->range()) > 3600 && ++steps < 100)
            wheel(form.ChartMode, plotPoint(form.ChartMode, noon15), 120);
        form.redrawCharts();
        for (QCustomPlot *chart : chartsOf(form))
            for (const QString &label : labelsOf(chart))
                QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(label).hasMatch(),
                         qPrintable(label));
        QCOMPARE(labelsOf(form.ChartPDOP), labelsOf(form.ChartStrength));
        QVERIFY(form.periodCaption().startsWith(QLatin1String("2026-Jan-15 ")));
    }

    void aReloadOfTheSameDayKeepsTheZoomAndAnotherDayShowsItsWholeDay() {
        TFormMain form(QStringList{});
        showQuietly(form);
        const QString day = log(Day);
        load(form, {day});
        const QCPRange whole = form.ChartStrength->xAxis->range();
        const double d = DayCount::fromDate(Day);
        form.zoomCharts(d + 0.4, d + 0.45);
        const QCPRange zoomed = form.ChartStrength->xAxis->range();
        // What the auto refresh and F5 do: the same file again.
        load(form, {day});
        QCOMPARE(form.ChartMode->xAxis->range(), zoomed);
        verifyLinked(form);
        QTest::keyClick(&form, Qt::Key_Home);
        QCOMPARE(form.ChartMode->xAxis->range(), whole);

        // Choosing a day shows the whole of it, even the day shown (here no log is found, so
        // the shown day stays, and is shown whole and empty).
        {
            const QSignalBlocker quiet(form.DateTimePicker);
            form.DateTimePicker->setDate(Day);
        }
        form.zoomCharts(d + 0.4, d + 0.45);
        QTest::mouseClick(form.BitBtnPrev, Qt::LeftButton);
        QCOMPARE(form.ChartMode->xAxis->range(), whole);
        verifyLinked(form);

        form.zoomCharts(d + 0.4, d + 0.45);
        load(form, {log(Day.addDays(1))});
        QVERIFY(near(Charts::dayRange(form.ChartMode).first, d + 1));
        QVERIFY(near(Charts::dayRange(form.ChartMode).second, d + 2));
        verifyLinked(form);
    }

    void theLabelsStayEqualAtEveryWidth() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, month(31));
        for (int width = 772; width <= 1600; width += 41) {
            form.resize(width, 556);
            // Never narrower than the strip's texts need.
            QTRY_COMPARE(form.ChartMode->width(), std::max(width, form.minimumWidth()) - 14);
            // The labels as drawn after the resize and the redraws it queued, no more.
            QCoreApplication::processEvents();
            const QVector<QString> labels = labelsOf(form.ChartStrength);
            QVERIFY(labels.size() >= 4);
            QCOMPARE(labelsOf(form.ChartPDOP), labels);
            QCOMPARE(labelsOf(form.ChartMode), labels);
        }
    }

    void thePictureOfSeveralDaysShowsTheWindowsDateLabels() {
        const QStringList files = month(3);
        const QString picture = FDir.filePath("three-days.png");

#ifdef Q_OS_WIN
        // The program's labels follow the user's locale (LC_ALL sets it on Linux only): so do
        // the window's here.
        QLocale::setDefault(QLocale::system());
        const auto backToC = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
#endif
        // The window with the same files, at the same size and date, as a user sees it.
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, files);
        {
            const QSignalBlocker quiet(form.DateTimePicker);
            form.DateTimePicker->setDate(QDate(2026, 1, 1));
        }
        QCoreApplication::processEvents();
        const QString window = FDir.filePath("three-days-window.png");
        saveWindowPng(form, window);
        // At the window's size: the first size, unless the fonts make the window's least width
        // larger (Windows' do).
        const QString size = QStringLiteral("%1x%2").arg(form.width()).arg(form.height());
        QCOMPARE(TestPrograms::run(QStringLiteral(TESSMOOR_EXE),
                                   QStringList{"--png", picture, "--size", size} + files,
                                   TestPrograms::environment(TestPrograms::TDisplay::None))
                     .status,
                 0);
#ifdef Q_OS_WIN
        QStringList expected;
        for (int day = 1; day <= 4; ++day)
            expected << QLocale().toString(QDate(2026, 1, day), TimeAxis::dateLabelFormat(QLocale(), false));
#else
        const QStringList expected{"01 Jan", "02 Jan", "03 Jan", "04 Jan"};
#endif
        QCOMPARE(QStringList(labelsOf(form.ChartMode).toList()), expected);
        QCOMPARE(QImage(picture), QImage(window));
    }

    void aWiderWindowKeepsTheLabelsEqualAndTheWholePeriodInView() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.resize(1400, 700);
        load(form, month(31));
        form.redrawCharts();
        const QVector<QString> labels = labelsOf(form.ChartStrength);
        // More room, closer ticks: every other day.
        QVERIFY2(labels.size() > 4, qPrintable(QStringList(labels.toList()).join(' ')));
        QCOMPARE(labelsOf(form.ChartPDOP), labels);
        QCOMPARE(labelsOf(form.ChartMode), labels);
        QCOMPARE(form.LabelPeriod->text(), form.periodCaption());
    }
};

QTEST_MAIN(TestTessmoorCharts)
#include "tst_TessmoorCharts.moc"
