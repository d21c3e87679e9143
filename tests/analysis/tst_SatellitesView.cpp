// The "Satellites..." view as a user meets it: one row per PRN of the shown day, the
// comparison with the sidereal day before (read from the day log before the shown day),
// the readout, the sort, and its time axis moving with the three charts either way.
#include "Charts.h"
#include "GapBands.h"
#include "LineNoise.h"
#include "NoisyTimeLines.h"
#include "QCustomPlot.h"
#include "SatellitesView.h"
#include "SiderealFixture.h"
#include "TessmoorForm.h"
#include "TextFiles.h"
#include "TextReader.h"
#include "TimeChart.h"
#include "Timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;
using namespace SiderealFixture;

namespace {
// Takes seconds on the scale of onDay2() and divides them into days, the unit zoomCharts() also
// takes. The result is on the chart's axis, which runs in seconds, so offsets such as -30 or
// +86400 are added after the conversion.
double chartTime(qint64 seconds) {
    return Charts::toChartTime(double(seconds) / 86400.0);
}

// sendEvent() delivers before it returns, so the caller can read the new ranges on the next line
// without waiting. The turn goes in as the angle delta, where 120 is one notch of a common wheel;
// the pixel delta stays null.
void wheel(QCustomPlot *chart, QPoint at, int delta) {
    QWheelEvent event(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &event);
}

// Allows a millisecond of difference, because a range that has passed through fractional days does
// not come back bit for bit.
bool sameRange(const QCPRange &a, const QCPRange &b) {
    return qAbs(a.lower - b.lower) < 1e-3 && qAbs(a.upper - b.upper) < 1e-3;
}
} // namespace

// The two logs in FDir are written once and only read afterwards, so the tests do not depend on
// each other's order. A test that needs other lines makes its own directory.
class TestSatellitesView : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // The window on day 2, with day 1's log beside it, and its satellites view open.
    TFormSatellites *openOnDay2(TFormMain &form) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return nullptr;
        // The timer is stopped before its handler is called by hand, so that no timed tick falls
        // between the steps that follow.
        form.TimerRun->setEnabled(false);
        form.TimerRunTimer();
        form.DateTimePicker->setDate(Day2);
        // Loading finishes while events are processed, so the view is opened only once the window
        // reports the day as loaded. A timeout gives a null pointer, which the callers must check.
        if (!QTest::qWaitFor([&] { return !form.isLoading(); }, 10000))
            return nullptr;
        // The entry is looked up by its visible text, as a user finds it, so renaming it in the
        // menu makes this return null.
        QAction *entry = nullptr;
        for (QAction *action : form.PopupMenu->actions())
            if (action->text() == u"Satellites...")
                entry = action;
        if (!entry)
            return nullptr;
        entry->trigger();
        TFormSatellites *view = form.satellitesView();
        if (!view || !QTest::qWaitFor([&] { return !view->isLoading(); }, 10000))
            return nullptr;
        return view;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        // Fixes the default locale before any window exists, so that text formatted through it,
        // such as a level of 1.00, does not vary with the machine.
        QLocale::setDefault(QLocale::c());
        TestFiles::saveLines(FDir.filePath(QStringLiteral("2016-03-07_rx_data.txt")), day1());
        TestFiles::saveLines(FDir.filePath(QStringLiteral("2016-03-08_rx_data.txt")), day2());
    }

    void theStripShowsEachPrnAndTheComparisonShowsOnlyTheDrop() {
        TFormMain form({FDir.path()});
        TFormSatellites *view = openOnDay2(form);
        QVERIFY(view && view->isVisible());
        // The day before is read for the comparison only; it must not join the main window's list
        // of shown files.
        QCOMPARE(form.fileList(), QStringList{QStringLiteral("2016-03-08_rx_data.txt")});
        QCOMPARE(view->rowPrns(), (QList<qint32>{5, 7, 12}));
        QVERIFY2(view->LabelStatus->text().contains(u"the day before from 2016-03-07_rx_data.txt"),
                 qPrintable(view->LabelStatus->text()));

        // Levels: the drop and the obstruction both show as weak cells.
        QCOMPARE(view->cellValue(1, chartTime(onDay2(12, 10, 1)) - 30), 1.0);
        // A cell lies before its time mark: the readout below calls a point at 12:09:41 12:10.
        // Going back 30 s from the mark 11:01:01 therefore lands near the middle of that minute's
        // cell, away from its edges.
        QCOMPARE(view->cellValue(2, chartTime(onDay2(11, 1, 1)) - 30), 1.0);
        QCOMPARE(view->cellValue(0, chartTime(onDay2(11, 1, 1)) - 30), 6.0);

        // Compared: only PRN 7 after 12:00 stands out; the first minute has no partner.
        view->CheckBoxCompare->setChecked(true);
        // PRN 12 is weak at 11:01 too, yet it must not count here: its level was as low a sidereal
        // day earlier, so the change stays near zero. Only a level that differs from its partner
        // stands out.
        int standingOut = 0;
        for (qint64 m = onDay2(10, 47, 1); m <= onDay2(12, 15, 1); m += 60)
            for (int row = 0; row < 3; ++row) {
                const double change = view->cellValue(row, chartTime(m) - 30);
                // This has to come before the threshold test: a comparison with NaN is false, so a
                // minute without a partner would otherwise pass as unchanged.
                QVERIFY(!std::isnan(change));
                if (qAbs(change) > 0.5) {
                    ++standingOut;
                    QVERIFY(row == 1 && m >= onDay2(12, 1, 1));
                    QCOMPARE(change, -5.0);
                }
            }
        // Without the count the loop would also pass if nothing stood out. The marks 12:01:01 to
        // 12:15:01 make 15 minutes, all on PRN 7.
        QCOMPARE(standingOut, 15);
        QVERIFY(std::isnan(view->cellValue(0, chartTime(onDay2(10, 46, 1)) - 30)));

        // The readout at PRN 7, 12:10.
        view->showRange(QCPRange(chartTime(onDay2(11, 0, 0)), chartTime(onDay2(12, 20, 0))));
        // Pixel positions depend on the range and on the laid-out axis rectangle, so the plot is
        // redrawn at once, not queued, before coordToPixel() is used.
        view->ChartSatellites->replot(QCustomPlot::rpImmediateRefresh);
        // The vertical coordinate is the row index; row 1 is PRN 7 while the rows are in PRN
        // order.
        const QPointF at(view->ChartSatellites->xAxis->coordToPixel(chartTime(onDay2(12, 10, 1)) - 20),
                         view->ChartSatellites->yAxis->coordToPixel(1));
        // A sidereal day is about 3 min 56 s shorter than 24 hours, so the partner of 12:10:01
        // lies near 12:13:57 on the day before, shown as 12:14. The change is 1.00 - 6.00 = -5.00.
        QCOMPARE(view->readoutAt(at),
                 QStringLiteral("2016-03-08 12:10  PRN 07  level 1.00  tracked 60 s  a "
                                "sidereal day before (12:14): level 6.00  change -5.00"));
        QMouseEvent move(QEvent::MouseMove, at, view->ChartSatellites->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // The text itself is checked above; this checks that hovering, with no button held, brings
        // it to the label.
        QApplication::sendEvent(view->ChartSatellites, &move);
        QCOMPARE(view->LabelReadout->text(), view->readoutAt(at));

        // Sorted by mean level, strongest first.
        view->CheckBoxCompare->setChecked(false);
        view->ComboOrder->setCurrentIndex(1);
        QCOMPARE(view->rowPrns(), (QList<qint32>{5, 12, 7}));
        // Row numbers follow the shown order: row 2 was PRN 12 before the sort and is now PRN 7,
        // whose drop gives 1.0 here.
        QCOMPARE(view->cellValue(2, chartTime(onDay2(12, 10, 1)) - 30), 1.0);
    }

    void theFirstDayWithoutALogBeforeHasNoPartner() {
        TFormMain form({FDir.path()});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.TimerRun->setEnabled(false);
        form.TimerRunTimer();
        form.DateTimePicker->setDate(Day1);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading(), 10000);
        form.PopupSatellites->trigger();
        TFormSatellites *view = form.satellitesView();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 10000);
        QVERIFY2(view->LabelStatus->text().contains(u"no day log 2016-03-06_rx_data.txt"),
                 qPrintable(view->LabelStatus->text()));
        view->CheckBoxCompare->setChecked(true);
        // Taking off 86400 s gives the same clock time on day 1. With no partner the comparison is
        // NaN, while the level itself, read below, is still 6.0.
        QVERIFY(std::isnan(view->cellValue(0, chartTime(onDay2(11, 1, 1) - 86400) - 30)));
        view->CheckBoxCompare->setChecked(false);
        QCOMPARE(view->cellValue(0, chartTime(onDay2(11, 1, 1) - 86400) - 30), 6.0);

        // Choosing the next day while the view is open shows that day in it.
        form.DateTimePicker->setDate(Day2);
        // The window and the view have separate loading flags, and both must be down at the same
        // check before the status is read.
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoading() && !view->isLoading(), 10000);
        QVERIFY(view->LabelStatus->text().contains(u"the day before from 2016-03-07_rx_data.txt"));
    }

    // Zoom on the charts moves the strip; a wheel turn or a double-click on the strip moves
    // the charts.
    void theStripsTimeAxisMovesWithTheCharts() {
        TFormMain form({FDir.path()});
        TFormSatellites *view = openOnDay2(form);
        QVERIFY(view);
        QVERIFY(sameRange(view->ChartSatellites->xAxis->range(), form.ChartStrength->xAxis->range()));

        form.zoomCharts(DayCount::fromDate(Day2) + 11.0 / 24, DayCount::fromDate(Day2) + 12.0 / 24);
        QVERIFY(sameRange(view->ChartSatellites->xAxis->range(), form.ChartStrength->xAxis->range()));
        // Equal ranges alone would also pass if neither axis had moved, so the lower end is
        // checked against 11:00 itself.
        QCOMPARE(view->ChartSatellites->xAxis->range().lower, chartTime(onDay2(11, 0, 0)));

        view->ChartSatellites->replot(QCustomPlot::rpImmediateRefresh);
        const double before = form.ChartStrength->xAxis->range().size();
        wheel(view->ChartSatellites, view->ChartSatellites->axisRect()->center(), 120);
        const QCPRange zoomed = view->ChartSatellites->xAxis->range();
        QVERIFY(zoomed.size() < before);
        // The strip's new range must reach all three charts, not just the one compared so far.
        for (QCustomPlot *chart : {form.ChartStrength, form.ChartPDOP, form.ChartMode})
            QVERIFY(sameRange(chart->xAxis->range(), zoomed));

        // A double-click goes back to the shown day on the charts and the strip.
        const QPoint centre = view->ChartSatellites->axisRect()->center();
        QTest::mouseDClick(view->ChartSatellites, Qt::LeftButton, Qt::NoModifier, centre);
        const QCPRange home(chartTime(onDay2(0, 0, 0)), chartTime(onDay2(0, 0, 0)) + 86400);
        QVERIFY(sameRange(form.ChartStrength->xAxis->range(), home));
        QVERIFY(sameRange(view->ChartSatellites->xAxis->range(), home));

        // Home in the view, as on the charts.
        form.zoomCharts(DayCount::fromDate(Day2) + 11.0 / 24, DayCount::fromDate(Day2) + 12.0 / 24);
        // The charts were zoomed in again first, since otherwise they would already be at the home
        // range and the key would prove nothing. It goes to the view's window, not to the plot.
        QTest::keyClick(view, Qt::Key_Home);
        QVERIFY(sameRange(form.ChartStrength->xAxis->range(), home));
        QVERIFY(sameRange(view->ChartSatellites->xAxis->range(), home));
    }

    // Where the log was silent the strip shows the charts' gap bands.
    void theStripShowsTheGapBands() {
        QTemporaryDir dir;
        TLogFixture f(Day2);
        // Two runs of bursts with silence from about 10:05 to 10:20 between them. One band is
        // expected, so the empty hours before the first run and after the last do not count as
        // gaps.
        f.bursts(10, 0, 0, 10, 5, 1);
        f.bursts(10, 20, 0, 10, 25, 1);
        TestFiles::saveLines(dir.filePath(QStringLiteral("2016-03-08_rx_data.txt")), f.lines);
        TFormMain form({dir.path()});
        TFormSatellites *view = openOnDay2(form);
        QVERIFY(view);
        const auto bands = GapBands::shown(view->ChartSatellites);
        QCOMPARE(bands.size(), 1);
        QCOMPARE(bands, GapBands::shown(form.ChartStrength));
        QVERIFY(view->LabelStatus->text().contains(u"no day log 2016-03-07_rx_data.txt"));
    }

    // A time line that noise has cut or padded counts nowhere: the view on the noisy day
    // shows the minutes, gap bands and day before of the same day without that line.
    void noisyTimeLinesLeaveTheViewAsTheDayWithoutThem_data() { NoisyTimeLines::addRows(); }
    void noisyTimeLinesLeaveTheViewAsTheDayWithoutThem() {
        QFETCH(QString, clean);
        QFETCH(QString, noisy);
        const NoisyTimeLines::TDays days = NoisyTimeLines::days(clean, noisy);
        QVERIFY(!days.noisy.isEmpty());
        // Holds copies of what was shown, because the window and its directory are gone once the
        // lambda returns.
        struct TShown {
            QList<qint64> minutes;
            QList<std::pair<double, double>> bands, chartBands;
            QStringList status;
            QList<qint32> prns;
        };
        auto show = [this](const QStringList &day2Lines) {
            QTemporaryDir dir;
            TShown shown;
            TestFiles::saveLines(dir.filePath(QStringLiteral("2016-03-07_rx_data.txt")), day1());
            TestFiles::saveLines(dir.filePath(QStringLiteral("2016-03-08_rx_data.txt")), day2Lines);
            TFormMain form({dir.path()});
            TFormSatellites *view = openOnDay2(form);
            // An empty result does not slip through: the reference must have minutes, and the
            // noisy day must then have the same ones.
            if (!view)
                return shown;
            shown.minutes = view->map().minutes();
            shown.bands = GapBands::shown(view->ChartSatellites);
            shown.chartBands = GapBands::shown(form.ChartStrength);
            shown.status = view->LabelStatus->text().split(u'\n');
            shown.prns = view->rowPrns();
            return shown;
        };
        const TShown shown = show(days.noisy);
        const TShown reference = show(days.reference);
        QVERIFY(!reference.minutes.isEmpty());
        QCOMPARE(shown.minutes, reference.minutes);
        // One band in the reference keeps the comparison of bands from passing on two empty lists.
        QCOMPARE(reference.bands.size(), 1);
        QCOMPARE(shown.bands, reference.bands);
        QCOMPARE(shown.bands, shown.chartBands);
        QCOMPARE(shown.prns, reference.prns);
        QCOMPARE(shown.status.size(), 2);
        // Only the first line is compared with the reference; the second, counting the bad line,
        // belongs to the noisy day. value(0) gives an empty string, not an assertion, if the list
        // is empty.
        QCOMPARE(shown.status[0], reference.status.value(0));
        QVERIFY2(shown.status[0].contains(u"the day before from 2016-03-07_rx_data.txt"),
                 qPrintable(shown.status[0]));
        QCOMPARE(shown.status[1], QStringLiteral("1 bad time line"));
    }

    // What the view could not read is said as the main window says it: briefly on a line of
    // the status, in full with the first line's place in its tooltip; a clean log says nothing.
    void theViewSaysWhatItCouldNotRead() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList lines = day2();
        lines.insert(10, QStringLiteral("UTC Time  : 1x:00:30 08/03/16"));
        lines.insert(20, QStringLiteral("UTC Time  : 12:00:30 31/02/16"));
        // One character over the limit is enough for a line to count as cut.
        lines.insert(30, QString(TextReader::LongestLine + 1, u'x'));
        lines.insert(40, QString(TextReader::LongestLine + 1, u'y'));
        const QString name = QStringLiteral("2016-03-08_rx_data.txt");
        TestFiles::saveLines(dir.filePath(name), lines);

        TFormSatellites view;
        view.showPeriod({name}, dir.path() + u'/');
        QVERIFY(QTest::qWaitFor([&] { return !view.isLoading(); }, 10000));
        const QStringList status = view.LabelStatus->text().split(u'\n');
        QCOMPARE(status.size(), 2);
        QCOMPARE(status[1], QStringLiteral("2 bad time lines, 2 cut lines"));
        // The same log analysed without the view must give the same wording, which ties the status
        // and tooltip to lineNoise().
        const TLineNoise charts = lineNoise(analyseLogs({name}, dir.path() + u'/'));
        QCOMPARE(status[1], charts.brief);
        const QString tip = view.LabelStatus->toolTip();
        QCOMPARE(tip, charts.details);
        for (const QString &first : {QStringLiteral("line 11 of %1"), QStringLiteral("line 21 of %1"),
                                     QStringLiteral("line 31 of %1")})
            QVERIFY2(tip.contains(first.arg(name)), qPrintable(tip));

        // The same view reads the same file name again with clean lines, so the earlier count and
        // tooltip have to be cleared, not just left unset.
        TestFiles::saveLines(dir.filePath(name), day2());
        view.showPeriod({name}, dir.path() + u'/');
        QVERIFY(QTest::qWaitFor([&] { return !view.isLoading(); }, 10000));
        QVERIFY2(!view.LabelStatus->text().contains(u'\n'), qPrintable(view.LabelStatus->text()));
        QVERIFY(view.LabelStatus->toolTip().isEmpty());
    }
};

// Runs initTestCase() first and then the other private slots. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestSatellitesView)
#include "tst_SatellitesView.moc"
