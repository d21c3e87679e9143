// The time axis' rules without a window: tick steps and places, label texts in several
// locales, the period's name and the readout's text.
#include "ChartReadout.h"
#include "TimeAxis.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

using namespace Tessmoor;

namespace {
// Turns a text such as "2026-01-05T00:00:00" into seconds since 1970, here 1767571200. The text
// has no zone and is parsed as local time; setTimeZone then keeps the clock reading and declares
// it UTC. Converting with toUTC() instead would shift the value by the offset of the machine
// running the test.
double at(const QString &isoUtc) {
    QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    return double(t.toSecsSinceEpoch());
}

// Passes the whole plan along with each tick, because a tick's text depends on the plan's kind:
// the same midnight reads "00:00" in a plan of hours and "05 Jan" in a plan of days.
QStringList labels(const TimeAxis::TTickPlan &plan, const QLocale &locale = QLocale::c()) {
    QStringList texts;
    for (double tick : plan.ticks)
        texts << TimeAxis::tickLabel(tick, plan, locale);
    return texts;
}
} // namespace

// Calls the axis and readout functions directly with plain numbers and an explicit locale, so the
// results do not depend on a chart, the screen or the user's settings.
class TestTimeAxis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ticks_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<QStringList>("expected");
        // Both ends of the range count as ticks: 24 hours in steps of 3 make 8 steps and 9 labels.
        // With room for 5 the step becomes 6 hours.
        QTest::newRow("a day, room for 9")
            << "2026-01-05T00:00:00"
            << "2026-01-06T00:00:00" << 9
            << QStringList{"00:00", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00", "00:00"};
        QTest::newRow("a day, room for 5")
            << "2026-01-05T00:00:00"
            << "2026-01-06T00:00:00" << 5 << QStringList{"00:00", "06:00", "12:00", "18:00", "00:00"};
        QTest::newRow("a day, room for 1 still gives two")
            << "2026-01-05T00:00:00"
            << "2026-01-06T00:00:00" << 1 << QStringList{"00:00", "12:00", "00:00"};
        // Ticks stand on round times, not at the start of the range: the first ten-minute mark
        // after 10:07:30 is 10:10, and 11:10 would lie past the end. Five-minute steps would give
        // 12 labels where 8 fit.
        QTest::newRow("an odd hour") << "2026-01-05T10:07:30"
                                     << "2026-01-05T11:07:30" << 8
                                     << QStringList{"10:10", "10:20", "10:30", "10:40", "10:50", "11:00"};
        QTest::newRow("five minutes") << "2026-01-05T10:00:00"
                                      << "2026-01-05T10:05:00" << 8
                                      << QStringList{"10:00", "10:01", "10:02", "10:03", "10:04", "10:05"};
        QTest::newRow("across midnight, within a day")
            << "2026-01-05T20:00:00"
            << "2026-01-06T04:00:00" << 5 << QStringList{"20:00", "22:00", "00:00", "02:00", "04:00"};
        // The span is 86402 seconds. Exactly 86400 still counts as a day with times, as in the
        // first row; anything longer is labelled with dates.
        QTest::newRow("a day and a second is days")
            << "2026-01-05T00:00:00"
            << "2026-01-06T00:00:02" << 9 << QStringList{"05 Jan", "06 Jan"};
        QTest::newRow("three days") << "2026-01-01T00:00:00"
                                    << "2026-01-04T00:00:00" << 9
                                    << QStringList{"01 Jan", "02 Jan", "03 Jan", "04 Jan"};
        // Daily ticks would make 11 labels for a room of 6; every second day makes exactly 6.
        QTest::newRow("ten days, every other")
            << "2026-01-01T00:00:00"
            << "2026-01-11T00:00:00" << 6
            << QStringList{"01 Jan", "03 Jan", "05 Jan", "07 Jan", "09 Jan", "11 Jan"};
        // 5 January 2026 is a Monday, so the weekly ticks start there and not on the 1st.
        QTest::newRow("a month, weeks from Monday")
            << "2026-01-01T00:00:00"
            << "2026-02-01T00:00:00" << 8 << QStringList{"05 Jan", "12 Jan", "19 Jan", "26 Jan"};
        // Weekly ticks would need 13 labels where 8 fit, so the step doubles to two weeks, still
        // counted from a Monday, and gives 7.
        QTest::newRow("a quarter, fortnights")
            << "2026-01-01T00:00:00"
            << "2026-04-01T00:00:00" << 8
            << QStringList{"05 Jan", "19 Jan", "02 Feb", "16 Feb", "02 Mar", "16 Mar", "30 Mar"};
        // The ends lie in different years, so all labels carry the year, including those before
        // the turn.
        QTest::newRow("across the new year, with years")
            << "2025-12-20T00:00:00"
            << "2026-01-10T00:00:00" << 4 << QStringList{"22 Dec 2025", "29 Dec 2025", "05 Jan 2026"};
    }

    void ticks() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, maxTicks);
        QFETCH(QStringList, expected);
        const TimeAxis::TTickPlan plan = TimeAxis::planTicks(at(from), at(to), maxTicks);
        QCOMPARE(labels(plan), expected);
        // A plan may go one over the room, and a room below 2 is treated as 2: with room for 1 the
        // day above gets 3 ticks.
        QVERIFY(plan.ticks.size() <= qMax(maxTicks, 2) + 1);
        // Sub-ticks lie within the range and never on a labelled tick.
        for (double sub : plan.subTicks) {
            QVERIFY(sub >= at(from) && sub <= at(to));
            QVERIFY(!plan.ticks.contains(sub));
        }
    }

    void theWidestLabelIsOfTheRangesKind() {
        // Takes the range and locale but no ticks, so the room for a label can be worked out
        // before the ticks are planned. For dates the length is compared and not the text, as
        // which day and month stand in it does not matter.
        QCOMPARE(TimeAxis::widestLabel(at("2026-01-05T00:00:00"), at("2026-01-06T00:00:00"), QLocale::c()),
                 QStringLiteral("00:00"));
        QCOMPARE(
            TimeAxis::widestLabel(at("2026-01-05T00:00:00"), at("2026-01-08T00:00:00"), QLocale::c()).size(),
            6); // "28 Jan"
        // A span into a new year may label its ticks with years.
        QCOMPARE(
            TimeAxis::widestLabel(at("2025-12-20T00:00:00"), at("2026-01-10T00:00:00"), QLocale::c()).size(),
            11); // "28 Jan 2026"
    }

    // A start that is not a number, an infinite end and an end before the start all give an empty
    // list of ticks.
    void aRangeThatIsNotARangeHasNoTicks() {
        QVERIFY(TimeAxis::planTicks(qQNaN(), 100, 5).ticks.isEmpty());
        QVERIFY(TimeAxis::planTicks(0, qInf(), 5).ticks.isEmpty());
        QVERIFY(TimeAxis::planTicks(100, 0, 5).ticks.isEmpty());
        // A huge span still ends, with few ticks.
        QVERIFY(TimeAxis::planTicks(0, 1e15, 5).ticks.size() <= 6);
    }

    // The locale decides the order of day and month as well as the month's short name, including
    // its full stop in German and French. The day keeps two digits in all rows.
    void datesFollowTheLocalesOrderAndMonthNames_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("label");
        QTest::newRow("C") << "C"
                           << "05 Jan";
        QTest::newRow("en_GB") << "en_GB"
                               << "05 Jan";
        QTest::newRow("en_US, month first") << "en_US"
                                            << "Jan 05";
        QTest::newRow("de_DE, own names") << "de_DE"
                                          << "05 Jan.";
        QTest::newRow("fr_FR, own names") << "fr_FR"
                                          << "05 janv.";
    }

    void datesFollowTheLocalesOrderAndMonthNames() {
        QFETCH(QString, locale);
        QFETCH(QString, label);
        // Three days with room for 9 give daily ticks from the start of the range, so the first
        // label is that of 5 January.
        const TimeAxis::TTickPlan plan =
            TimeAxis::planTicks(at("2026-01-05T00:00:00"), at("2026-01-08T00:00:00"), 9);
        QCOMPARE(labels(plan, QLocale(locale)).first(), label);
    }

    void periodText_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("withoutYear");
        QTest::addColumn<QString>("span");
        // Converts the texts to QString, the type the columns were declared with; Qt Test stops on
        // a value of another type.
        auto row = [](const char *name, const char *from, const char *to, const char *full,
                      const char *noYear, const char *span) {
            QTest::newRow(name) << QString(from) << QString(to) << QString(full) << QString(noYear)
                                << QString(span);
        };
        // The end is exclusive: a range up to midnight on the 16th is the one day of the 15th, and
        // one up to 1 February ends on 31 January. Ranges of whole days give a count of days,
        // others give clock times.
        row("one day", "2026-01-15T00:00:00", "2026-01-16T00:00:00", "2026-Jan-15, 1 day", "Jan-15, 1 day",
            "1 day");
        row("a month", "2026-01-01T00:00:00", "2026-02-01T00:00:00", "2026-Jan-01 to 2026-Jan-31, 31 days",
            "Jan-01 to Jan-31, 31 days", "31 days");
        row("an hour", "2026-01-15T10:00:00", "2026-01-15T11:00:00", "2026-Jan-15 10:00 to 11:00",
            "Jan-15 10:00 to 11:00", "10:00 to 11:00");
        // Over more than one calendar day the days are named even in the briefest form.
        row("across days", "2026-01-14T22:00:00", "2026-01-16T03:00:00", "2026-Jan-14 22:00 to Jan-16 03:00",
            "Jan-14 22:00 to Jan-16 03:00", "Jan-14 22:00 to Jan-16 03:00");
        row("a 28-hour zoom", "2026-12-09T09:44:00", "2026-12-10T13:45:00",
            "2026-Dec-09 09:44 to Dec-10 13:45", "Dec-09 09:44 to Dec-10 13:45",
            "Dec-09 09:44 to Dec-10 13:45");
        // The full form repeats the year at the end only where it differs from the first one,
        // unlike the row above. The two shorter forms drop both years.
        row("across the new year", "2026-12-31T20:00:00", "2027-01-01T04:00:00",
            "2026-Dec-31 20:00 to 2027-Jan-01 04:00", "Dec-31 20:00 to Jan-01 04:00",
            "Dec-31 20:00 to Jan-01 04:00");
        row("empty", "2026-01-15T10:00:00", "2026-01-15T10:00:00", "", "", "");
    }

    void periodText() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QFETCH(QString, withoutYear);
        QFETCH(QString, span);
        // Without a fourth argument periodText gives the full form, with the year.
        QCOMPARE(TimeAxis::periodText(at(from), at(to), QLocale::c()), expected);
        QCOMPARE(TimeAxis::periodText(at(from), at(to), QLocale::c(), TimeAxis::TPeriodForm::WithoutYear),
                 withoutYear);
        QCOMPARE(TimeAxis::periodText(at(from), at(to), QLocale::c(), TimeAxis::TPeriodForm::Span), span);
    }

    void readoutText_data() {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("expected");
        const double day = at("2026-01-05T00:00:00");
        // The range decides whether the date is shown, not the moment read out. A range ending on
        // the next midnight is still within one day, while two hours around midnight touch two
        // days and need the date.
        QTest::newRow("within a day") << day << day + 86400 << "10:42  Strength 6.3  2D/3D fix 3D";
        QTest::newRow("over days") << day << day + 3 * 86400 << "05 Jan 10:42  Strength 6.3  2D/3D fix 3D";
        QTest::newRow("across midnight")
            << day - 3600 << day + 3600 << "05 Jan 10:42  Strength 6.3  2D/3D fix 3D";
    }

    void readoutText() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QString, expected);
        // The third member is the label for a value. Where it is empty the number is shown with
        // one decimal, 6.25 as "6.3"; where it is given it replaces the number, with its leading
        // spaces removed, so 1.6 reads "3D".
        const QList<ChartReadout::TValue> values{{"Strength", 6.25, ""}, {"2D/3D fix", 1.6, "  3D"}};
        // The moment is 10:42:01 and the expected text ends at the minute, so the seconds are
        // dropped.
        QCOMPARE(ChartReadout::text(at("2026-01-05T10:42:01"), lower, upper, values, QLocale::c()), expected);
    }
};

// Runs with a QCoreApplication, so these tests need no display or platform plugin.
QTEST_GUILESS_MAIN(TestTimeAxis)
#include "tst_TimeAxis.moc"
