// Every outage of a generated month is found: the hole as a gap, the short silences as
// events of their own, counted in the day table and the coverage.
#include "DayCount.h"
#include "DayTable.h"
#include "EventList.h"
#include "GeneratedMonth.h"
#include "LogAnalysis.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

class TestMonthOutages : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QStringList FMonth;
    TAnalysisResult FResult;

    static QString at(int second) {
        return GeneratedMonth::BadDay.toString(u"yyyy-MM-dd") +
               QTime(0, 0).addSecs(second).toString(u"'T'HH:mm:ss");
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FMonth = GeneratedMonth::write(FDir.path());
        QCOMPARE(FMonth.size(), 31);
        FResult = analyseLogs(FMonth, QString());
    }

    void theHoleIsAGapAndTheShortSilencesAreEvents_data() {
        QTest::addColumn<QString>("row"); // as --events prints it
        using namespace GeneratedMonth;
        QTest::newRow("the hole") << QStringLiteral("gap,%1,%2,124").arg(at(Hole.from - 1), at(Hole.to));
        QTest::newRow("3 minutes")
            << QStringLiteral("silence,%1,%2,3").arg(at(Silence.from - 1), at(Silence.to));
        QTest::newRow("1 minute") << QStringLiteral("silence,%1,%2,1").arg(at(Loss.from - 1), at(Loss.to));
    }
    void theHoleIsAGapAndTheShortSilencesAreEvents() {
        QFETCH(QString, row);
        const QStringList rows = QString::fromUtf8(eventsCsv(FResult.timeLines.events)).split(u'\n');
        QVERIFY2(rows.contains(row), qPrintable(row));
    }

    void nothingElseIsAGapOrASilence() {
        // The nights between the days' two hours are gaps; no other silence anywhere, though
        // the noise cut time lines.
        QCOMPARE(FResult.timeLines.silences().size(), 2);
        QCOMPARE(FResult.timeLines.gaps().size(), 30 + 1);
        QVERIFY(FResult.badTimeLines >= 3);
    }

    void theDayTableCountsTheShortSilencesOfEachDay_data() {
        QTest::addColumn<int>("day");      // of December
        QTest::addColumn<QString>("tail"); // longest_gap_minutes to the end
        // The bad day: the hole is its longest silence; three bad time lines (their year cut,
        // so still a date); two silences of 4 minutes in all. An other day: silent from 12:00
        // to midnight.
        QTest::newRow("the bad day") << 10 << "124,3,0,0,0,0,2,4";
        QTest::newRow("the day before") << 9 << "720,0,0,0,0,0,0,0";
        QTest::newRow("the day after") << 11 << "720,0,0,0,0,0,0,0";
    }
    void theDayTableCountsTheShortSilencesOfEachDay() {
        QFETCH(int, day);
        QFETCH(QString, tail);
        const QList<TDayRow> rows = analyseDays(FMonth);
        QCOMPARE(rows.size(), 31);
        const QStringList fields = dayFields(rows[day - 1]);
        QCOMPARE(dayColumns().size(), 20);
        QCOMPARE(dayColumns().mid(18), (QStringList{"short_silences", "short_silence_minutes"}));
        QCOMPARE(fields.mid(12).join(u','), tail);
    }

    void theCoverageNamesTheShortSilences() {
        // 124 minutes of hole, 3 of silence and 1 of loss are not logged.
        const TAnalysisResult day = analyseLogs({FMonth[9]}, QString());
        QCOMPARE(loadCoverageText(day.timeLines, DayCount::fromDate(QDate(2027, 1, 1))),
                 QStringLiteral("Logged 21:52 of 24:00 (1 gap, longest 2:04; 2 short silences, 4 min)"));
    }
};

QTEST_GUILESS_MAIN(TestMonthOutages)
#include "tst_MonthOutages.moc"
