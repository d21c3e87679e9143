// Every outage of a generated month is found: the hole as a gap, the short silences as
// events of their own, counted in the day table and the coverage.
#include "CopyRow.h"
#include "DayCount.h"
#include "DayTable.h"
#include "EventList.h"
#include "GeneratedMonth.h"
#include "LogAnalysis.h"
#include "MinuteTable.h"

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
        const QStringList rows = QString::fromUtf8(eventsCsv(FResult.timeLines.sortedEvents())).split(u'\n');
        QVERIFY2(rows.contains(row), qPrintable(row));
    }

    void nothingElseIsAGapOrASilence() {
        // No other gap or silence anywhere, though the noise cut time lines.
        QCOMPARE(FResult.timeLines.silences().size(), 2);
        QCOMPARE(FResult.timeLines.gaps().size(), 1);
        QVERIFY(badTimeLines(FResult.warnings) >= 3);
    }

    void theDayTableCountsTheShortSilencesOfEachDay_data() {
        QTest::addColumn<int>("day");      // of December
        QTest::addColumn<QString>("tail"); // longest_gap_minutes to the end
        // The bad day: the hole is its longest silence; three bad time lines, all misshapen
        // (their year cut, so still a date); two silences of 4 minutes in all. An other day: 59 s at most
        // between time lines.
        QTest::newRow("the bad day") << 10 << "124,3,0,0,0,0,2,4,3";
        QTest::newRow("the day before") << 9 << "0,0,0,0,0,0,0,0,0";
        QTest::newRow("the day after") << 11 << "0,0,0,0,0,0,0,0,0";
    }
    void theDayTableCountsTheShortSilencesOfEachDay() {
        QFETCH(int, day);
        QFETCH(QString, tail);
        const QList<TDayRow> rows = analyseDays(FMonth);
        QCOMPARE(rows.size(), 31);
        const QStringList fields = dayFields(rows[day - 1]);
        QCOMPARE(dayColumns().size(), 21);
        QCOMPARE(dayColumns().mid(18),
                 (QStringList{"short_silences", "short_silence_minutes", "misshapen_time_lines"}));
        QCOMPARE(fields.mid(12).join(u','), tail);
    }

    void theCoverageNamesTheShortSilences() {
        // 124 minutes of hole, 3 of silence and 1 of loss are not logged.
        const TAnalysisResult day = analyseLogs({FMonth[9]}, QString());
        QCOMPARE(loadCoverageText(day.timeLines, DayCount::fromDate(QDate(2027, 1, 1))),
                 QStringLiteral("Logged 21:52 of 24:00 (1 gap, longest 2:04; 2 short silences, 4 min)"));
    }

    void theMonthsCoverageReadsInDaysWithItsShare() {
        // 44,640 minutes less the 128 not logged on the 10th.
        QCOMPARE(loadCoverageText(FResult.timeLines, DayCount::fromDate(QDate(2027, 1, 1))),
                 QStringLiteral(
                     "Logged 30 d 21 h of 31 d, 99.7 % (1 gap, longest 2:04; 2 short silences, 4 min)"));
    }

    void theMinuteTableHasNoRowInTheHoleAndStatesAsWords() {
        using namespace GeneratedMonth;
        const TAnalysisResult day = analyseLogs({FMonth[9]}, QString());
        const QStringList rows = QString::fromUtf8(minutesCsv(day)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.value(0), QStringLiteral("time,strength,good_satellites,fix,pdop,signal_percent,mode"));
        const QString date = BadDay.toString(u"yyyy-MM-dd'T'");
        qsizetype inHole = 0;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(u',');
            QCOMPARE(f.size(), 7);
            QVERIFY2(f[0].startsWith(date) && f[0].endsWith(u":00"), qPrintable(rows[i]));
            const int second = QTime::fromString(f[0].mid(11), u"HH:mm:ss").msecsSinceStartOfDay() / 1000;
            // The point made at the first minute after the hole stands for the minute before it.
            inHole += second >= Hole.from && second < Hole.to - 60;
            QVERIFY2(QStringList({"none", "2D", "3D"}).contains(f[3]), qPrintable(rows[i]));
            QVERIFY2(QStringList({"inactive", "coarse", "fine"}).contains(f[6]), qPrintable(rows[i]));
        }
        QCOMPARE(inHole, 0);
        // One row per minute of the day that has its point: a minute at the day's start, no
        // minute of the hole, of the silence or of the loss.
        QVERIFY(rows.filter(date + QStringLiteral("10:00:00,")).size() == 1);
        QVERIFY(rows.filter(date + QStringLiteral("16:00:00,")).isEmpty());
        QVERIFY(rows.filter(date + QStringLiteral("16:01:00,")).isEmpty());
        QCOMPARE(rows.size() - 1, day.series[SeriesFix].size() - 3); // less the gap's baseline points
    }

    void copyCarriesTheCoverageAfterTheReportsRow_data() {
        QTest::addColumn<int>("day"); // of December
        QTest::addColumn<QString>("coverage");
        QTest::newRow("the bad day") << 10 << "\t1312\t1440\t1\t124\t2\t4\r\n";
        QTest::newRow("an ordinary day") << 9 << "\t1440\t1440\t0\t0\t0\t0\r\n";
    }
    void copyCarriesTheCoverageAfterTheReportsRow() {
        QFETCH(int, day);
        QFETCH(QString, coverage);
        const TAnalysisResult r = analyseLogs({FMonth[day - 1]}, QString());
        const QString report = copyRow(r.summary, r.notes);
        const QString copy =
            copyRow(r.summary, r.notes, loadCoverage(r.timeLines, DayCount::fromDate(QDate(2027, 1, 1))));
        QCOMPARE(copy, report.chopped(2) + coverage);
        // Nothing logged: no coverage invented.
        QCOMPARE(copyRow("S", "N", std::nullopt), QStringLiteral("S\tN\t0\t\t0\t\t0\t0\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestMonthOutages)
#include "tst_MonthOutages.moc"
