// The analysis window's charts: layout, plot alignment, custom labels, day ranges, loads.
#include "Charts.h"
#include "DayCount.h"
#include "Errors.h"
#include "FormFixture.h"
#include "PngExport.h"
#include "ProgramRun.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "Timer.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;
using TestLogs::TLogShape;
using Labels = QList<std::pair<double, QString>>;

namespace {
// Base date of the logs these tests write. The dayRange rows add offsets up to 2 and expect labels
// ending in "Mar", so the date needs at least two more days of March after it.
const QDate Day(2024, 3, 10);

// Lists the charts from top to bottom by naming the fields, independently of form.charts(), so
// that one test can check the form's own order against it. Loops that index into names, titles or
// margins rely on this order.
QList<QCustomPlot *> chartsOf(const TFormMain &form) {
    return {form.ChartStrength, form.ChartPDOP, form.ChartMode};
}
} // namespace

// Qt Test runs initTestCase first and then the slots in order, with a slot named like a test plus
// _data supplying its rows. The tests build their own forms from an empty argument list and feed
// them files with load(), so no chart state passes from one test to the next. The temporary
// directory is what they share; it lives as long as this object and is deleted with it.
class TestTessmoorWindow : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // Writes a log for the date into the shared directory and returns what load() and
    // renderLogsPng() take as a file name. Without a shape the log gets the default TLogShape;
    // tests change a field of the shape to get control mode or a log without times.
    QString log(const QDate &date, const TLogShape &shape = {}) {
        return TestLogs::writeDayLog(FDir.path(), date, shape);
    }

private Q_SLOTS:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip the remaining tests, so none of them tries
        // to write logs into a directory that does not exist.
        QVERIFY(FDir.isValid());
        // The date labels follow the user's locale: the suite's is C on every system (LC_ALL
        // sets it on Linux only).
        QLocale::setDefault(QLocale::c());
    }

    // The charts touch one another: 8 + 158 = 166 and 166 + 158 = 324. The third ends at 482, ten
    // pixels above the button row at 492. Across, 8 + 758 = 766 leaves 6 of the window's 772
    // pixels at the right.
    void theFirstSizeGivesChartsOf158PixelsAt8_166And324() {
        TFormMain form(QStringList{});
        showQuietly(form);
        QCOMPARE(form.size(), QSize(772, 556));
        QCOMPARE(form.windowTitle(), QStringLiteral("Velkor TX90M - Signal Quality Analysis - from Ostwyn"));
        QCOMPARE(form.ChartStrength->geometry(), QRect(8, 8, 758, 158));
        QCOMPARE(form.ChartPDOP->geometry(), QRect(8, 166, 758, 158));
        QCOMPARE(form.ChartMode->geometry(), QRect(8, 324, 758, 158));
        QCOMPARE(form.ButtonToday->geometry(), QRect(8, 492, 81, 25));
        QCOMPARE(form.ButtonClose->geometry(), QRect(683, 523, 81, 25));
        QCOMPARE(form.LabelNotes->pos(), QPoint(297, 537));
    }

    // Each series as designed: its chart, its place there, title, colour and axis.
    void theChartsHoldTheDesignedSeries_data() {
        // The column names and types must agree with the QFETCH calls in the test, and the values
        // of a row must follow in this order.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("rightAxis");
        // The position is the graph's index within its own chart, so it starts again at 0 for each
        // chart. The order matters because graph(0) is read by index elsewhere and later graphs
        // are drawn over earlier ones in the same layer.
        QTest::newRow("Series3") << "Series3"
                                 << "ChartStrength" << 0 << "Strength" << QColor(0, 128, 255) << false;
        QTest::newRow("Series4") << "Series4"
                                 << "ChartStrength" << 1 << "Num good" << QColor(0, 64, 0) << false;
        QTest::newRow("Series1") << "Series1"
                                 << "ChartStrength" << 2 << "2D/3D fix" << QColor(0, 128, 0) << true;
        QTest::newRow("FastLineSeries1") << "FastLineSeries1"
                                         << "ChartPDOP" << 0 << "PDOP" << QColor(128, 0, 128) << false;
        QTest::newRow("FastLineSeries2") << "FastLineSeries2"
                                         << "ChartMode" << 0 << "Signal" << QColor(0, 128, 0) << false;
        QTest::newRow("Series2") << "Series2"
                                 << "ChartMode" << 1 << "Mode" << QColor(0, 128, 192) << true;
    }
    void theChartsHoldTheDesignedSeries() {
        QFETCH(QString, field);
        QFETCH(QString, chart);
        QFETCH(int, position);
        QFETCH(QString, title);
        QFETCH(QColor, colour);
        QFETCH(bool, rightAxis);
        TFormMain form(QStringList{});
        // The rows are set up before any form exists, so they carry field names as text. This map
        // turns a name into the graph of the form built for the current row.
        const QMap<QString, QCPGraph *> fields{{"Series3", form.Series3},
                                               {"Series4", form.Series4},
                                               {"Series1", form.Series1},
                                               {"FastLineSeries1", form.FastLineSeries1},
                                               {"FastLineSeries2", form.FastLineSeries2},
                                               {"Series2", form.Series2}};
        QCPGraph *series = fields.value(field);
        // QMap::value gives a null pointer for a name it does not hold; stopping here keeps the
        // lines below from dereferencing it.
        QVERIFY(series);
        QCOMPARE(series->parentPlot()->objectName(), chart);
        // Compares pointers, so a second graph with the same title and colour in that place would
        // not pass.
        QCOMPARE(series->parentPlot()->graph(position), series);
        QCOMPARE(series->name(), title);
        QCOMPARE(series->pen().color(), colour);
        // In QCustomPlot yAxis is the left axis and yAxis2 the right one. Belonging to the right
        // axis means that the values are scaled by that axis' range, not by the left one's.
        QCOMPARE(series->valueAxis(), rightAxis ? series->parentPlot()->yAxis2 : series->parentPlot()->yAxis);
    }

    // Checks the form straight after construction, without showing it or loading a log, so these
    // titles, colours and ranges must be set by the constructor.
    void theChartsStandTopToBottomWithTheirTitlesAndLeftLabelColours() {
        TFormMain form(QStringList{});
        QCOMPARE(form.charts(), chartsOf(form));
        const QStringList names{"ChartStrength", "ChartPDOP", "ChartMode"};
        const QStringList titles{"Average signal strength and number of good satellites (signal >= 4)",
                                 "Dilution of precision (PDOP) - smaller is better",
                                 "Percent satellites with signal and lock mode (Inactive/coarse/fine)"};
        // The PDOP and mode labels have the colour of the first series in their chart, which is
        // drawn against that axis. The strength chart has two series on its left axis, and its
        // labels are black.
        const QList<QColor> leftLabels{QColor(Qt::black), QColor(128, 0, 128), QColor(0, 128, 0)};
        // Adds up to the six series in the rows of theChartsHoldTheDesignedSeries: three for
        // strength, one for PDOP and two for mode.
        const QList<int> graphs{3, 1, 2};
        for (int i = 0; i < 3; ++i) {
            QCustomPlot *chart = form.charts()[i];
            QCOMPARE(chart->objectName(), names[i]);
            QCOMPARE(Charts::title(chart), titles[i]);
            QCOMPARE(chart->yAxis->tickLabelColor(), leftLabels[i]);
            QCOMPARE(chart->graphCount(), graphs[i]);
        }
        // Fixed for the whole run: the strength's left axis, both of the mode's.
        QCOMPARE(form.ChartStrength->yAxis->range(), QCPRange(0, 10));
        QCOMPARE(form.ChartMode->yAxis->range(), QCPRange(0, 100));
        QCOMPARE(form.ChartMode->yAxis2->range(), QCPRange(0, 100));
        // QCustomPlot draws ticks inwards from the axis line by default; a length of 0 leaves none
        // inside the plot on this side.
        QCOMPARE(form.ChartMode->yAxis2->tickLengthIn(), 0);
        QVERIFY(!form.ChartPDOP->yAxis2->visible());
    }

    // From 772 x 556 to 900 x 701 the window grows by 128 and 145 pixels. The bottom strip moves
    // down by 145, the Close button also moves right by 128, and the charts widen from 758 to 886.
    void resizingKeepsTheStripAtTheBottomAndSharesTheRestBetweenTheCharts() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.resize(900, 701);
        // The new layout may arrive through the event loop, so this waits for one button to reach
        // its place. The checks after it read the other widgets at once.
        QTRY_COMPARE(form.ButtonToday->y(), 492 + 145);
        // 637 is the new top of the button row; one 8 is the margin above the charts and the other
        // the gap below them. 621 / 3 is exactly 207. At the first size (492 - 8 - 8) / 3 is 158
        // with 2 pixels left over, which is why the gap there is 10.
        const int h = (637 - 8 - 8) / 3; // 207
        QCOMPARE(form.ChartStrength->geometry(), QRect(8, 8, 886, h));
        QCOMPARE(form.ChartPDOP->geometry(), QRect(8, 8 + h, 886, h));
        QCOMPARE(form.ChartMode->geometry(), QRect(8, 8 + 2 * h, 886, h));
        QCOMPARE(form.ButtonClose->pos(), QPoint(683 + 128, 523 + 145));
        QCOMPARE(form.DateTimePicker->pos(), QPoint(104, 492 + 145));
        QCOMPARE(form.LabelSummary->pos(), QPoint(297, 490 + 145));
    }

    void plotRectanglesLineUpAfterALoadWithWiderPdopLabels() {
        TFormMain form(QStringList{});
        showQuietly(form);
        // Labels such as "10.000" make the PDOP chart's left axis the widest of the three.
        form.ChartPDOP->yAxis->setNumberFormat(QStringLiteral("f"));
        form.ChartPDOP->yAxis->setNumberPrecision(3);
        // Margins are read before the load so that the checks below can tell which charts had to
        // give way: the widest one keeps its margin and the other two grow to meet it.
        const int pdopBefore = Charts::leftMargin(form.ChartPDOP);
        const int strengthBefore = Charts::leftMargin(form.ChartStrength);
        const int modeBefore = Charts::leftMargin(form.ChartMode);
        load(form, {log(Day)});
        form.redrawCharts();
        for (QCustomPlot *chart : chartsOf(form)) {
            // Equal left and right edges make the same moment stand at the same x in all three
            // charts, given that they show the same time range.
            QCOMPARE(Charts::plotLeft(chart), Charts::plotLeft(form.ChartPDOP));
            QCOMPARE(Charts::plotRight(chart), Charts::plotRight(form.ChartPDOP));
        }
        QCOMPARE(Charts::leftMargin(form.ChartPDOP), pdopBefore);
        QVERIFY(Charts::leftMargin(form.ChartStrength) > strengthBefore);
        QVERIFY(Charts::leftMargin(form.ChartMode) > modeBefore);

        // A resize that keeps the edges together leaves every margin as it is.
        QList<std::pair<int, int>> margins;
        for (QCustomPlot *chart : chartsOf(form))
            margins.append({Charts::leftMargin(chart), Charts::rightMargin(chart)});
        // Wider and a little taller: the charts change size, but their labels do not need more
        // room, so the alignment must settle on the same margins and not grow them again with each
        // redraw.
        form.resize(900, 600);
        QTRY_COMPARE(form.ChartStrength->width(), 886);
        form.redrawCharts();
        for (int i = 0; i < 3; ++i) {
            QCustomPlot *chart = chartsOf(form)[i];
            QCOMPARE(std::make_pair(Charts::leftMargin(chart), Charts::rightMargin(chart)), margins[i]);
            QCOMPARE(Charts::plotLeft(chart), Charts::plotLeft(form.ChartPDOP));
            QCOMPARE(Charts::plotRight(chart), Charts::plotRight(form.ChartPDOP));
        }
    }

    // Loads a control-mode log and then an ordinary one into the same form, so the second load has
    // to replace the labels and the title that the first one set, not add to them.
    void customLabelsAndTheModeTitleFollowTheControlMode() {
        TFormMain form(QStringList{});
        showQuietly(form);
        // Positions are values on the fix axis, and the two leading spaces are part of the text
        // being compared. These labels do not depend on the control mode, so both loads are
        // checked against this one list.
        const Labels fixLabels{{0, "  No fix"}, {0.8, "  2D"}, {1.6, "  3D"}};

        TLogShape control;
        control.controlMode = true;
        load(form, {log(Day, control)});
        QVERIFY(form.controlMode());
        QCOMPARE(Charts::customLabels(form.ChartMode->yAxis2),
                 (Labels{{0, "  Inactive"}, {20, "  Control"}}));
        QCOMPARE(Charts::title(form.ChartMode),
                 QStringLiteral("Percent satellites with signal and lock mode (Inactive/control)"));
        QCOMPARE(form.ChartMode->yAxis2->tickLabelColor(), QColor(0, 128, 192));
        QCOMPARE(Charts::customLabels(form.ChartStrength->yAxis2), fixLabels);
        QCOMPARE(form.ChartStrength->yAxis2->tickLabelColor(), QColor(0, 128, 0));

        load(form, {log(Day.addDays(1))});
        QVERIFY(!form.controlMode());
        QCOMPARE(Charts::customLabels(form.ChartMode->yAxis2),
                 (Labels{{0, "  Inactive"}, {10, "  Coarse"}, {20, "  Fine"}}));
        QCOMPARE(Charts::title(form.ChartMode),
                 QStringLiteral("Percent satellites with signal and lock mode (Inactive/coarse/fine)"));
        QCOMPARE(Charts::customLabels(form.ChartStrength->yAxis2), fixLabels);

        // Only labels within the axis range are drawn.
        const auto drawn = [&form] {
            // Reads the texts back from the chart's items, passing over any item that is not a
            // text. This shows what was really put on the chart, while customLabels() gives the
            // list set for the axis.
            QStringList texts;
            for (int i = 0; i < form.ChartMode->itemCount(); ++i)
                if (const auto *text = qobject_cast<QCPItemText *>(form.ChartMode->item(i)))
                    texts.append(text->text());
            return texts;
        };
        form.redrawCharts();
        QCOMPARE(drawn(), (QStringList{"  Inactive", "  Coarse", "  Fine"}));
        // Moves the lower end from 0 to 5: "Inactive" at 0 falls outside, while "Coarse" at 10 and
        // "Fine" at 20 stay. The replot below is needed because the label items follow the range
        // when the chart is drawn.
        form.ChartMode->yAxis2->setRange(5, 100);
        form.ChartMode->replot(QCustomPlot::rpImmediateRefresh);
        QCOMPARE(drawn(), (QStringList{"  Coarse", "  Fine"}));
    }

    void beforeAnyLoadTheTimeAxesReadAsTimesOfDay() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.redrawCharts();
        for (QCustomPlot *chart : chartsOf(form)) {
            QVERIFY(Charts::isAutomatic(chart->xAxis));
            // QCustomPlot fills the tick labels while it lays out the axis, so they are read after
            // redrawCharts() and not straight after construction.
            const QVector<QString> times = chart->xAxis->tickVectorLabels();
            QVERIFY(times.size() > 1);
            // Not one time repeated along the axis.
            QCOMPARE(QSet<QString>(times.cbegin(), times.cend()).size(), times.size());
        }
    }

    // Both axes scale themselves until a load ends and then get fixed ranges. The fix axis takes
    // over the 0 to 10 of the strength's left axis, so a height in the plot can be read against
    // either side.
    void theFixAxisSpansTheLeftAxisOnceALoadHasFinished() {
        TFormMain form(QStringList{});
        showQuietly(form);
        QVERIFY(Charts::isAutomatic(form.ChartStrength->yAxis2));
        QVERIFY(Charts::isAutomatic(form.ChartPDOP->yAxis));
        load(form, {log(Day)});
        QVERIFY(!Charts::isAutomatic(form.ChartStrength->yAxis2));
        QCOMPARE(form.ChartStrength->yAxis2->range().lower, 0.0);
        QCOMPARE(form.ChartStrength->yAxis2->range().upper, 10.0);
        QVERIFY(!Charts::isAutomatic(form.ChartPDOP->yAxis));
        QCOMPARE(form.ChartPDOP->yAxis->range().upper, 10.0);
        // Makes sure that the load brought fix values at all; the ranges above could be right for
        // an empty series too.
        QVERIFY(!form.Series1->data()->isEmpty());
    }

    // The expected end is exclusive: the midnight after the last day. One day runs from d to d +
    // 1, and offsets 0, 1 and 2 run from d to d + 3.
    void dayRange_data() {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<int>("startHour");
        QTest::addColumn<double>("expectedFirst");
        QTest::addColumn<double>("expectedLast");
        QTest::addColumn<QString>("labelPattern");
        const double d = DayCount::fromDate(Day);
        // A range of one day is labelled with times such as "06:00", a longer one with dates such
        // as "11 Mar". The anchors make the whole label match, not just a part of it.
        const QString times = QStringLiteral("^\\d\\d:\\d\\d$");
        const QString dates = QStringLiteral("^\\d\\d Mar$");
        QTest::newRow("one day") << QList<int>{0} << 10 << d << d + 1 << times;
        QTest::newRow("three days") << QList<int>{0, 1, 2} << 10 << d << d + 3 << dates;
        // Only hour-00 time lines: no last day, so the first day alone.
        QTest::newRow("last day 0") << QList<int>{0} << 0 << d << d + 1 << times;
    }

    void dayRange() {
        QFETCH(QList<int>, days);
        QFETCH(int, startHour);
        QFETCH(double, expectedFirst);
        QFETCH(double, expectedLast);
        QFETCH(QString, labelPattern);
        // A directory of its own keeps these logs, which have other start hours, apart from those
        // that other tests write for the same dates.
        QTemporaryDir dir;
        QStringList names;
        TLogShape shape;
        shape.startHour = startHour;
        for (int offset : days)
            names << TestLogs::writeDayLog(dir.path(), Day.addDays(offset), shape);
        TFormMain form(QStringList{});
        showQuietly(form);
        // A later range before: the new one must still come out the right way round.
        Charts::setDayRange(form.ChartMode, expectedFirst + 100, expectedFirst + 200);
        load(form, names);
        for (QCustomPlot *chart : chartsOf(form)) {
            QVERIFY(!Charts::isAutomatic(chart->xAxis));
            const auto [first, last] = Charts::dayRange(chart);
            // The ends are doubles counted in days, so they are compared with a tolerance: 1e-9 of
            // a day is about 86 microseconds.
            QVERIFY2(qAbs(first - expectedFirst) < 1e-9, qPrintable(chart->objectName()));
            QVERIFY2(qAbs(last - expectedLast) < 1e-9, qPrintable(chart->objectName()));
        }
        form.redrawCharts();
        const QVector<QString> times = form.ChartStrength->xAxis->tickVectorLabels();
        // Without this check an axis with no labels would pass, as the loop below would have
        // nothing to test.
        QVERIFY(!times.isEmpty());
        for (const QString &t : times)
            QVERIFY2(QRegularExpression(labelPattern).match(t).hasMatch(), qPrintable(t));
    }

    // A dated log is loaded first so that the axes hold a fixed range. The load without times must
    // then give that range up and clear the old points, not leave the previous day standing.
    void aLogWithoutTimeLinesLeavesTheBottomAxesAutomatic() {
        TFormMain form(QStringList{});
        showQuietly(form);
        load(form, {log(Day)});
        QVERIFY(!Charts::isAutomatic(form.ChartPDOP->xAxis));
        TLogShape noTime;
        noTime.withTime = false;
        load(form, {TestLogs::writeLines(FDir.filePath("no-time.txt"), TestLogs::dayLines(Day, noTime))});
        for (QCustomPlot *chart : chartsOf(form)) {
            QVERIFY(Charts::isAutomatic(chart->xAxis));
            QVERIFY(chart->graph(0)->data()->isEmpty());
        }
    }

    // A first day of 0 stands for "no day known". SetDayRange must then ignore the last day as
    // well, even a valid one such as 45000, and keep the axis automatic.
    void setDayRangeWithFirstDayZeroLeavesTheAxisAlone() {
        TFormMain form(QStringList{});
        const QCPRange before = form.ChartPDOP->xAxis->range();
        form.SetDayRange(form.ChartPDOP, 0, 45000);
        QCOMPARE(form.ChartPDOP->xAxis->range(), before);
        QVERIFY(Charts::isAutomatic(form.ChartPDOP->xAxis));
    }

    void aFailedLoadChangesNothing() {
        TFormMain form(QStringList{});
        showQuietly(form);
        TLogShape control;
        control.controlMode = true;
        const QString good = log(Day, control);
        load(form, {good});
        const QString notes = form.notesCaption();
        const QString summary = form.summaryCaption();
        const int points = form.Series3->dataCount();
        const QCPRange range = form.ChartMode->xAxis->range();
        // Proves that the first load changed the caption from "Notes"; otherwise finding it
        // unchanged after the failed load would say nothing.
        QVERIFY(notes != QLatin1String("Notes"));

        // The readable log comes first and the missing one second, so the failure comes when there
        // may already be data from the first file. None of it may reach the captions, series,
        // ranges or control mode.
        load(form, {good, FDir.filePath("missing_rx_data.txt")});
        QCOMPARE(form.notesCaption(), notes);
        QCOMPARE(form.summaryCaption(), summary);
        QCOMPARE(form.Series3->dataCount(), points);
        QCOMPARE(form.ChartMode->xAxis->range(), range);
        QVERIFY(form.controlMode());
        QCOMPARE(Charts::title(form.ChartMode),
                 QStringLiteral("Percent satellites with signal and lock mode (Inactive/control)"));
    }

    void pngExportDrawsTheLogsAtTheWindowsFirstSize() {
        TLogShape control;
        control.controlMode = true;
        const QString out = FDir.filePath("report.png");
        renderLogsPng({log(Day, control)}, out);
        const QImage picture(out);
        QCOMPARE(picture.size(), QSize(772, 556));
        // The PDOP line is drawn in its colour somewhere in the middle chart.
        bool purple = false;
        // Scans rows 185 to 369 and columns 8 to 765 and stops at the first hit. The comparison is
        // exact, so it takes one pixel of the pure colour, not one blended with the background.
        for (int y = 556 / 3; y < 556 * 2 / 3 && !purple; ++y)
            for (int x = 8; x < 766 && !purple; ++x)
                purple = picture.pixelColor(x, y) == QColor(128, 0, 128);
        QVERIFY(purple);

        // The error has to leave renderLogsPng as an EFileError, since a caller without a window
        // has no other sign that the log could not be read.
        QVERIFY_THROWS_EXCEPTION(EFileError, renderLogsPng({FDir.filePath("missing_rx_data.txt")}, out));
    }

    void theExecutableWritesThePngWithoutADisplay() {
        const QString logPath = log(Day.addDays(5));
        const QString inProcess = FDir.filePath("in-process.png");
        // The reference picture, drawn by this process from the same log and at the same size as
        // the command below asks for.
        renderLogsPng({logPath}, inProcess, QSize(1000, 700));

#ifndef Q_OS_WIN
        const auto env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform);
#else
        // Windows always has its window system, which --png draws on there, with fonts other
        // than the offscreen ones drawn with here: the suite's platform is kept to compare.
        const auto env = TestPrograms::environment(TestPrograms::TDisplay::None);
#endif
        const QString out = FDir.filePath("command.png");
        QCOMPARE(TestPrograms::run(QStringLiteral(TESSMOOR_EXE),
                                   {"--png", out, "--size", "1000x700", logPath}, env)
                     .status,
                 0);
        QCOMPARE(QImage(out).size(), QSize(1000, 700));
        // Compares the pictures pixel by pixel, so fonts, margins and size must come out the same
        // in both processes.
        QCOMPARE(QImage(out), QImage(inProcess));

        const TestPrograms::TRun missing = TestPrograms::run(
            QStringLiteral(TESSMOOR_EXE), {"--png", out, FDir.filePath("missing_rx_data.txt")}, env);
        // Exit status 1 means that a log could not be loaded, and the message names the file. The
        // call below, with --png but no log, is a usage error and gives 2.
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.err.contains("missing_rx_data.txt"));

        QCOMPARE(TestPrograms::run(QStringLiteral(TESSMOOR_EXE), {"--png", out}, env).status, 2);
    }
};

// Creates the QApplication that widgets need before any form is built. The .moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTessmoorWindow)
#include "tst_TessmoorWindow.moc"
