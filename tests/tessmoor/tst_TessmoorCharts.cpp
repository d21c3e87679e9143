// The analysis window's charts as a user explores them: zoom and pan on the linked time
// axes, the way back to the loaded days, the readout at the cursor, the context menu, and
// the bottom axes' labels over a day, a few days and a month.
#include "Charts.h"
#include "DayCount.h"
#include "QCustomPlot.h"
#include "TessmoorForm.h"
#include "TestLogs.h"
#include "Timer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;
using TestLogs::TLogShape;

namespace {
const QDate Day(2026, 1, 5);

void showQuietly(TFormMain &form) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TimerRun->setEnabled(false); // the tests choose what is loaded
}

QList<QCustomPlot *> chartsOf(const TFormMain &form) {
    return {form.ChartStrength, form.ChartPDOP, form.ChartMode};
}

bool near(double a, double b) {
    return qAbs(a - b) < 1e-6;
}
} // namespace

class TestTessmoorCharts : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString log(const QDate &date, const TLogShape &shape = {}) {
        return TestLogs::writeDayLog(FDir.path(), date, shape);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void zoomChartsShowsTheSpanOnAllThreeCharts() {
        TFormMain form(QStringList{});
        showQuietly(form);
        form.LoadLogs({log(Day)});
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
    }
};

QTEST_MAIN(TestTessmoorCharts)
#include "tst_TessmoorCharts.moc"
