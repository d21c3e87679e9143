/*
 * Checks the conversions between calendar times and day counts, which are doubles counting days
 * from 1899-12-30 with the time of day as the fraction, and the writing of decimal numbers as
 * text. Tests that need a fixed "now" install a clock source, which UtcNow() then reads. Most
 * checks compare with literals worked out beforehand; the table-driven ones come in pairs, where
 * Qt Test runs the slot ending in _data first and then its partner once per row.
 */
#include "DayCount.h"
#include "NumberFormat.h"

#include <QTest>
#include <QTimeZone>
#include <cmath>

class TestDayCount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, even when a check has failed,
    // so an injected clock never reaches the next test.
    void cleanup() { Clock::setSource({}); }

    void utcNowReadsTheInjectedClockToTheMillisecond() {
        Clock::setSource([] { return QDateTime(QDate(2000, 1, 1), QTime(12, 0, 0, 500), Qt::UTC); });
        // 36526 days lead to 2000-01-01, noon adds 0.5 and the 500 ms add 0.5 / 86400 =
        // 0.000005787. The tolerance of 1e-9 day is about 0.09 ms, so a clock cut to whole seconds
        // would fail.
        QVERIFY(qAbs(UtcNow() - 36526.500005787) < 1e-9);
    }

    void utcNowIgnoresTheLocalTimeZone() {
        // 01:30 in UTC+02:00 is 23:30 UTC of the day before.
        Clock::setSource([] { return QDateTime(QDate(2016, 3, 7), QTime(1, 30), QTimeZone(2 * 3600)); });
        const double now = UtcNow();
        QCOMPARE(DayCount::toDate(now), QDate(2016, 3, 6));
        // 23:30 is 0.979166... of a day, which a double cannot hold exactly; the exact comparison
        // therefore needs toDateTime() to land on the right millisecond.
        QCOMPARE(DayCount::toDateTime(now).time(), QTime(23, 30));
    }

    void wholeDaysTruncateTowardZero_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("days");
        QTest::newRow("positive") << 36526.9999 << 36526;
        // Rounding down would give -2 here. dayOfSeconds() does round down, so the two are not
        // interchangeable before the epoch.
        QTest::newRow("negative") << -1.25 << -1;
        QTest::newRow("zero") << 0.0 << 0;
    }
    void wholeDaysTruncateTowardZero() {
        QFETCH(double, value);
        QFETCH(int, days);
        QCOMPARE(DayCount::wholeDays(value), days);
    }

    void conversionsRoundTrip() {
        // The last millisecond of a day shows any rounding that spills into the next date.
        const QDateTime dt(QDate(2016, 10, 26), QTime(23, 59, 59, 999), Qt::UTC);
        QCOMPARE(DayCount::toDateTime(DayCount::fromDateTime(dt)), dt);
        QCOMPARE(DayCount::fromDate(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(DayCount::fromDate(QDate(2000, 1, 1)), 36526.0);
    }

    void patternsFormatDayCounts_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double t = DayCount::fromDate(QDate(2016, 3, 7)) + DayCount::fromTime(9, 5, 30);
        // Quoted text is copied, mm is the month and nn the minutes. The time is 09:05:30, so the
        // seconds are cut off; rounding to the minute would print 09:06.
        QTest::newRow("notes start") << "yyyy-mmm-dd \"from\" hh:nn" << t << "2016-Mar-07 from 09:05";
        QTest::newRow("notes end") << " \"to\" hh:nn" << t << " to 09:05";
        QTest::newRow("file date") << "yyyy-mm-dd" << t << "2016-03-07";
        QTest::newRow("day count zero") << "yyyy-mmm-dd \"from\" hh:nn" << 0.0 << "1899-Dec-30 from 00:00";
        // Five seconds before the epoch: the magnitude's time is 00:00:05. Counting back from
        // midnight would give 23:59 instead.
        QTest::newRow("negative count takes the magnitude's time") << "hh:nn" << -(5.0 / 86400.0) << "00:00";
        QTest::newRow("unclosed quote copies the rest") << "hh \"x" << t << "09 x";
    }
    void patternsFormatDayCounts() {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DayCount::format(pattern, value, QLocale(QLocale::English)), text);
    }

    void monthNamesComeFromTheLocale() {
        const double t = DayCount::fromDate(QDate(2016, 5, 7));
        // The expected name is asked of QLocale, because the abbreviations come from Qt's locale
        // data and not from this program.
        QCOMPARE(DayCount::format("mmm", t, QLocale(QLocale::German)),
                 QLocale(QLocale::German).monthName(5, QLocale::ShortFormat));
    }

    // Whole seconds since 1899-12-30 fall into days rounded down, also before the epoch.
    void wholeSecondsFallIntoTheirDay_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("day");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<QString>("iso");
        QTest::newRow("the epoch") << qint64(0) << qint64(0) << qint64(0) << "1899-12-30T00:00:00";
        // LL makes the product 64 bits wide: 42436 * 86400 is 3666470400, beyond a 32-bit int.
        QTest::newRow("the last second of a day")
            << qint64(42436 * 86400LL + 86399) << qint64(42436) << qint64(86399) << "2016-03-07T23:59:59";
        // Plain C++ division would give day 0 and second -1. Rounding down gives day -1 and second
        // 86399, since -86400 + 86399 = -1.
        QTest::newRow("a second before the epoch")
            << qint64(-1) << qint64(-1) << qint64(86399) << "1899-12-29T23:59:59";
        // An exact multiple must stay in day -1 and not slip one day further down.
        QTest::newRow("a whole day before")
            << qint64(-86400) << qint64(-1) << qint64(0) << "1899-12-29T00:00:00";
    }
    void wholeSecondsFallIntoTheirDay() {
        QFETCH(qint64, seconds);
        QFETCH(qint64, day);
        QFETCH(qint64, second);
        QFETCH(QString, iso);
        QCOMPARE(DayCount::dayOfSeconds(seconds), day);
        QCOMPARE(DayCount::secondOfDay(seconds), second);
        QCOMPARE(DayCount::isoTextOfSeconds(seconds), iso);
    }

    // The texts of a day count and Unix time: the monitor's pages and the analysis's charts.
    void isoClockAndUnixTime() {
        const QDateTime t(QDate(2016, 3, 7), QTime(12, 34, 56, 700), QTimeZone::utc());
        const double d = DayCount::fromDateTime(t);
        QCOMPARE(DayCount::isoText(d), QStringLiteral("2016-03-07T12:34:56"));
        QCOMPARE(DayCount::isoText(d),
                 DayCount::toDateTime(d).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        QCOMPARE(DayCount::clockText(d), QStringLiteral("12:34:56"));
        QCOMPARE(DayCount::toUnixSeconds(DayCount::UnixEpoch), 0.0);
        // Near day 42436 neighbouring doubles lie about 0.6 microseconds apart, so the seconds are
        // rounded to milliseconds before the comparison.
        QCOMPARE(std::round(DayCount::toUnixSeconds(d) * 1000), double(t.toMSecsSinceEpoch()));
        QCOMPARE(DayCount::fromUnixSeconds(DayCount::toUnixSeconds(d)), d);
    }

    void dayLogNameIsTheUtcDate() {
        // 0.99 of a day is 23:45:36, so rounding to the nearest day would name the file after 8
        // March.
        const double t = DayCount::fromDate(QDate(2016, 3, 7)) + 0.99;
        QCOMPARE(DayCount::dayLogName(t), QString("2016-03-07_rx_data.txt"));
    }

    void fixedRoundsHalfAwayFromZero_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // This row and the next belong together: rounding halves to even would give 12 and 14, so
        // only 12.5 tells the two rules apart.
        QTest::newRow("12.5 -> 13") << 12.5 << 0 << "13";
        QTest::newRow("13.5 -> 14") << 13.5 << 0 << "14";
        QTest::newRow("0.5 -> 1") << 0.5 << 0 << "1";
        QTest::newRow("-2.5 -> -3") << -2.5 << 0 << "-3";
        QTest::newRow("0.125 -> 0.13") << 0.125 << 2 << "0.13";
        // The double nearest to 5.05 lies just below it. Multiplying by 10 first would round to
        // exactly 50.5 and print 5.1, so the digits must come from the stored value itself.
        QTest::newRow("5.05 is below the half in binary") << 5.05 << 1 << "5.0";
        QTest::newRow("62.5 -> 63") << 62.5 << 0 << "63";
        QTest::newRow("9.999 -> 10.00") << 9.999 << 2 << "10.00";
        QTest::newRow("zero") << 0.0 << 1 << "0.0";
        // The sign has to be decided after rounding, or this would print as -0.0.
        QTest::newRow("tiny negative prints no minus") << -0.001 << 1 << "0.0";
        QTest::newRow("large") << 1234567.0 << 0 << "1234567";
    }
    void fixedRoundsHalfAwayFromZero() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(NumberFormat::fixed(value, decimals), text);
    }

    void fixedUsesTheGivenDecimalSeparator() {
        QCOMPARE(NumberFormat::fixed(5.0, 1, QLatin1Char(',')), QString("5,0"));
    }
};

QTEST_GUILESS_MAIN(TestDayCount)
#include "tst_DayCount.moc"
