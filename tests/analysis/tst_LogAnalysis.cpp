// The per-minute analysis of day logs: points, baselines, notes and summary.
#include "Errors.h"
#include "LineNoise.h"
#include "LogAnalysis.h"
#include "LogFixture.h"
#include "TextFiles.h"
#include "TextReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

using TPoints = QList<QPair<double, double>>;

// Checks the per-minute analysis by writing small logs to disk, running analyseLogs over them and
// comparing the points, notes, summary, time-line facts and read warnings it returns. Most tests
// build a TLogFixture, pass it to analyse and flatten a series with points or xs; tests about file
// names, encodings or raw bytes write their own files and call analyseLogs directly. Qt Test pairs
// a slot with the slot of the same name ending in _data, and runs it once per row. Tests share one
// temporary folder, so a test that reads a file there writes it first.
class TestLogAnalysis : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, and the folder is removed with it. A later log saved under
    // the same name takes the place of the earlier one.
    QTemporaryDir FDir;
    // The slash at the end matters: file names are joined to this by plain concatenation, here and
    // in the path expected from EFileError.
    QString folder() const { return FDir.path() + u'/'; }

    // Saves the log before reading it back, so file reading is tested along with the analysis. The
    // C locale keeps month names such as "Mar" the same on any machine. The result is returned by
    // value, so a test can hold two of them at once.
    TAnalysisResult analyse(const TLogFixture &log, const QString &name = QStringLiteral("log.txt")) {
        log.save(folder() + name);
        return analyseLogs({name}, folder(), QLocale::c());
    }
    // Turns a series into plain pairs that QCOMPARE can compare whole, including the order and the
    // number of points. The baseline points are in the list too, so expected lists have to name
    // them.
    static TPoints points(const TAnalysisResult &r, TSeriesIndex s) {
        TPoints out;
        for (const TSeriesPoint &p : r.series[s])
            out.append({p.x, p.y});
        return out;
    }
    // Gives the times alone, for tests where it matters which minutes made a point and not what
    // its value was.
    static QList<double> xs(const TAnalysisResult &r, TSeriesIndex s) {
        QList<double> out;
        for (const TSeriesPoint &p : r.series[s])
            out.append(p.x);
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this slot before the others and skips them if it fails, so the tests can use
    // the folder without checking it again.
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // Ties the numeric values of TSeriesIndex to the titles: the loop casts 0 to SeriesCount - 1,
    // so a new or reordered series fails here until the list follows.
    void seriesAreTitledInVisitingOrder() {
        const QStringList titles = {"Strength", "Num good", "2D/3D fix", "PDOP", "Signal", "Mode"};
        for (int s = 0; s < SeriesCount; ++s)
            QCOMPARE(seriesTitle(TSeriesIndex(s)), titles[s]);
    }

    // The log begins at 12:00:30, so its first minute start is 12:01:00 and its second 12:02:00.
    // No point appears at 12:01:01; the first is at 12:02:01 and covers everything since 12:00:30.
    void firstPointComesAfterTheSecondMinuteStartAndIncludesThePartMinute() {
        TLogFixture log;
        log.pdop = QStringLiteral("PDOP      :  2");
        log.bursts(12, 0, 30, 12, 0, 59);
        log.pdop = QStringLiteral("PDOP      :  5");
        log.bursts(12, 1, 0, 12, 2, 10);
        const TAnalysisResult r = analyse(log);
        // A point carries the time of the second-01 line that closes the minute, not that of
        // second 00.
        const double t = log.x(12, 2, 1);
        // The lowest PDOP of the minute is that of the part-minute before 12:01:00.
        QCOMPARE(points(r, SeriesPdop), (TPoints{{t, 10}, {t, 2}}));
        QCOMPARE(xs(r, SeriesFix), (QList<double>{t, t}));
    }

    // The baseline is 10 for PDOP and 0 for the other five series, and has the same x as the first
    // real point, so a chart line rises straight up from it. Of the real values, 1.6 stands for a
    // 3D fix and 20 for fine mode.
    void firstPointIsPrecededByABaselinePointOnEverySeries() {
        TLogFixture log;
        log.bursts(12, 0, 0, 12, 1, 5);
        const TAnalysisResult r = analyse(log);
        const double t = log.x(12, 1, 1);
        QCOMPARE(points(r, SeriesStrength), (TPoints{{t, 0}, {t, 3}}));
        QCOMPARE(points(r, SeriesNumGood), (TPoints{{t, 0}, {t, 3}}));
        QCOMPARE(points(r, SeriesFix), (TPoints{{t, 0}, {t, 1.6}}));
        QCOMPARE(points(r, SeriesPdop), (TPoints{{t, 10}, {t, 3}}));
        QCOMPARE(points(r, SeriesSignal), (TPoints{{t, 0}, {t, 100}}));
        QCOMPARE(points(r, SeriesMode), (TPoints{{t, 0}, {t, 20}}));
    }

    // The log runs from 12:00:00 to 12:02 and the given second. The second point needs the line of
    // 12:02:01, so an end at second 00 leaves one point. The "to" time moves on to 12:02 only from
    // second 05, so an end at second 04 has two points and still shows 12:01.
    void lastPartMinuteCountsInSummaryLinesAndToTime_data() {
        QTest::addColumn<int>("lastSecond");
        QTest::addColumn<QString>("toTime");
        QTest::addColumn<int>("points");
        QTest::newRow("ending at second 45") << 45 << "12:02" << 2;
        QTest::newRow("ending at second 05") << 5 << "12:02" << 2;
        QTest::newRow("ending at second 04 shows the minute before") << 4 << "12:01" << 2;
        QTest::newRow("ending at second 00 shows the minute before") << 0 << "12:01" << 1;
    }
    void lastPartMinuteCountsInSummaryLinesAndToTime() {
        QFETCH(int, lastSecond);
        QFETCH(QString, toTime);
        QFETCH(int, points);
        TLogFixture log;
        log.bursts(12, 0, 0, 12, 2, lastSecond);
        const TAnalysisResult r = analyse(log);
        // Bursts come once a second with both ends included: 120 for the two full minutes, one for
        // 12:02:00, then lastSecond more. At second 45 that is 166 bursts of five lines, or 830
        // lines.
        const int bursts = 121 + lastSecond;
        QCOMPARE(r.lineCount, 5 * bursts);
        QCOMPARE(r.notes,
                 QStringLiteral("2016-Mar-07 from 12:00 to %1, %2 lines").arg(toTime).arg(5 * bursts));
        QVERIFY2(r.summary.startsWith(
                     QStringLiteral("Fixes: none/2D/3D:  0%, 0%, 100%  (0, 0, %1)\r").arg(bursts)),
                 qPrintable(r.summary));
        QCOMPARE(r.series[SeriesFix].size(), 1 + points); // the baseline, then one per point
        // The number of points is also the minute of the last one: two points end at 12:02:01, one
        // at 12:01:01.
        QCOMPARE(r.series[SeriesFix].constLast().x, log.x(12, points, 1));
    }

    // A minute closes at second 01 only after a second-00 line has been seen. Without the line of
    // 12:02:00, the one of 12:02:01 closes nothing and the sums run on to 12:03:01.
    void missingSecondZeroLineMakesOnePointForTwoMinutes() {
        TLogFixture log;
        log.bursts(12, 0, 0, 12, 1, 29);
        // One burst with a lower PDOP marks the second minute. If that minute were dropped and not
        // merged, the last point would read 3.
        log.pdop = QStringLiteral("PDOP      :  2");
        log.burst(log.at(12, 1, 30));
        log.pdop = QStringLiteral("PDOP      :  3");
        log.bursts(12, 1, 31, 12, 3, 5);
        // Takes out the time line alone; the other lines of that burst stay and still count.
        log.lines.removeOne(TLogFixture::timeLine(log.at(12, 2, 0)));
        const TAnalysisResult r = analyse(log);
        const double t1 = log.x(12, 1, 1);
        const double t3 = log.x(12, 3, 1);
        QCOMPARE(xs(r, SeriesFix), (QList<double>{t1, t1, t3}));
        // The point at 12:03:01 sums both minutes, so it sees the 2 of 12:01:30.
        QCOMPARE(points(r, SeriesPdop), (TPoints{{t1, 10}, {t1, 3}, {t3, 2}}));
    }

    // A point's x is a day count with the time as its fraction, so the same 8 minutes can round
    // differently from hour to hour. Three hours of the day check that exactly 8 minutes stays on
    // the joined side.
    void pointsMoreThanEightMinutesApartDropToTheBaseline_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minutesApart");
        QTest::addColumn<bool>("gap");
        for (int hour : {0, 12, 23}) {
            QTest::addRow("exactly 8 minutes at %02d h are joined", hour) << hour << 8 << false;
            QTest::addRow("9 minutes at %02d h drop to the baseline", hour) << hour << 9 << true;
        }
    }
    void pointsMoreThanEightMinutesApartDropToTheBaseline() {
        QFETCH(int, hour);
        QFETCH(int, minutesApart);
        QFETCH(bool, gap);
        TLogFixture log;
        log.bursts(hour, 0, 0, hour, 1, 5);
        // The second stretch is short but holds a second 00 and a second 01, enough to close one
        // more minute. With 9 minutes at 23 h it ends at 23:10:05, still on the same day.
        log.bursts(hour, 1 + minutesApart, 0, hour, 1 + minutesApart, 5);
        const TAnalysisResult r = analyse(log);
        const double a = log.x(hour, 1, 1);
        const double b = log.x(hour, 1 + minutesApart, 1);
        // A gap adds two baseline points, one at the time of the last point before it and one at
        // the time of the next. For 9 minutes at 12 h the line falls to 10 at 12:01:01, runs flat
        // to 12:10:01 and goes to 3 there.
        const TPoints pdop =
            gap ? TPoints{{a, 10}, {a, 3}, {a, 10}, {b, 10}, {b, 3}} : TPoints{{a, 10}, {a, 3}, {b, 3}};
        QCOMPARE(points(r, SeriesPdop), pdop);
        const TPoints mode =
            gap ? TPoints{{a, 0}, {a, 20}, {a, 0}, {b, 0}, {b, 20}} : TPoints{{a, 0}, {a, 20}, {b, 20}};
        QCOMPARE(points(r, SeriesMode), mode);
    }

    // A silence counts as a gap when it lasts more than 8 minutes, wherever it falls in the
    // day: before the first time line, between two, or after the last (to 24:00).
    void silencesOfAboutEightMinutesAtTheStartMiddleAndEndOfADay_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("silence"); // seconds
        const struct {
            const char *where, *phrase;
        } places[] = {{"start", "at the start"}, {"middle", "in the middle"}, {"end", "at the end"}};
        // The limit is 8 * 60 = 480 seconds, so 479 and 480 are no gap and 481 is the first that
        // is one.
        for (const auto &place : places)
            for (int silence : {479, 480, 481})
                QTest::addRow("%d s %s", silence, place.phrase)
                    << QString::fromLatin1(place.where) << silence;
    }
    // Places one silence of known length in a day that is otherwise evenly covered, then checks
    // how the coverage counts it and whether it is listed as an event.
    void silencesOfAboutEightMinutesAtTheStartMiddleAndEndOfADay() {
        QFETCH(QString, where);
        QFETCH(int, silence);
        // Time lines every 4 minutes, so no other silence comes near 8 minutes.
        QList<int> seconds;
        if (where == u"start") {
            // The first line comes after the wanted silence. The last lies at most 240 seconds
            // before midnight, so the end of the day adds no second gap.
            for (int t = silence; t < 86400; t += 240)
                seconds << t;
        } else if (where == u"middle") {
            // 43200 is a multiple of 240, so the first half ends exactly at noon and the silence
            // runs from there to 43200 + silence.
            for (int t = 0; t <= 43200; t += 240)
                seconds << t;
            for (int t = 43200 + silence; t < 86400; t += 240)
                seconds << t;
        } else {
            // Counts back from the end, so that the last line lies exactly the wanted silence
            // before 24:00. Prepending keeps the list in ascending order, and the silence left at
            // the start is under 240 seconds.
            for (int t = 86400 - silence; t >= 0; t -= 240)
                seconds.prepend(t);
        }
        TLogFixture log;
        for (int t : seconds)
            log.time(t / 3600, t / 60 % 60, t % 60);
        const TAnalysisResult r = analyse(log);
        // Time-line facts are in whole seconds on the same scale as the day count. The cast before
        // multiplying is needed: a day in 2016 is some 42,000 days after day zero, and times 86400
        // that is beyond a 32-bit int.
        const qint64 day = qint64(DayCount::fromDate(QDate(2016, 3, 7))) * 86400;
        const TTimeLineFacts::TCoverage c = r.timeLines.coverage(day, day + 86400);
        const bool gap = silence > 8 * 60;
        QCOMPARE(c.longestSilence, qint64(silence));
        QCOMPARE(c.gapCount, gap ? 1 : 0);
        // Every 4-minute step between time lines is a short silence, named after the gaps.
        QVERIFY2(coverageText(c).contains(gap ? QStringLiteral("(1 gap, longest 0:08; ")
                                              : QStringLiteral("(no gap; ")),
                 qPrintable(coverageText(c)));
        // Only a silence between two time lines is an event of its own.
        const QList<TEvent> events = r.timeLines.gaps();
        // A silence at the start or end of the day has just one time line beside it. It counts in
        // coverage, which is given the bounds of the day, but makes no event.
        if (gap && where == u"middle")
            QCOMPARE(events, (QList<TEvent>{{TEvent::Gap, day + 43200, day + 43200 + silence}}));
        else
            QVERIFY(events.isEmpty());
    }

    // The coverage of a load runs over its whole days, but on today's day only up to now,
    // and never short of the last time line (a clock behind the receiver's).
    void theCoverageOfALoadRunsToNowOnlyOnItsOwnDay_data() {
        QTest::addColumn<bool>("logged");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDate day(2016, 3, 7);
        // The time of now is two days after the log for the first two rows, so a full day of 24:00
        // is expected wherever something was logged.
        QTest::newRow("nothing logged") << false << QDateTime(day.addDays(2), QTime(0, 0), Qt::UTC)
                                        << QStringLiteral("Nothing logged (no readable time line)");
        QTest::newRow("a day gone by") << true << QDateTime(day.addDays(2), QTime(0, 0), Qt::UTC)
                                       << QStringLiteral("Logged 12:01 of 24:00");
        QTest::newRow("today") << true << QDateTime(day, QTime(12, 30), Qt::UTC)
                               << QStringLiteral("Logged 12:01 of 12:30");
        // Now is 11:00 while the last time line is 12:00, so the span ends at 12:00. The logged
        // time can exceed it by a minute, because the minute that begins at 12:00 counts whole.
        QTest::newRow("a clock behind the log")
            << true << QDateTime(day, QTime(11, 0), Qt::UTC) << QStringLiteral("Logged 12:01 of 12:00");
    }
    // Compares only how the text begins; what it says after that about gaps and silences is left
    // to other tests.
    void theCoverageOfALoadRunsToNowOnlyOnItsOwnDay() {
        QFETCH(bool, logged);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        TLogFixture log;
        // Gives the log a line even in the row without time lines, so that row tests a log with
        // nothing datable in it and not an empty file.
        log.add(QStringLiteral("PDOP      :  3"));
        // With logged false the loop ends at once. Otherwise it writes one line a minute from
        // 00:00 to 12:00 with both ends included, 721 minutes, which is the 12:01 the rows expect.
        for (int minute = 0; logged && minute <= 12 * 60; ++minute)
            log.time(minute / 60, minute % 60, 0);
        const QString coverage = loadCoverageText(analyse(log).timeLines, DayCount::fromDateTime(now));
        QVERIFY2(coverage.startsWith(text), qPrintable(coverage));
    }

    // The charts show the days of the valid time lines; only without one those of any time
    // line that reads.
    void theChartsShowTheDaysOfTheValidTimeLines() {
        const double day = DayCount::fromDate(QDate(2016, 3, 7));
        TLogFixture valid;
        valid.add(QStringLiteral("UTC Time  : 12:00:00 07/03/1")); // a year cut short: reads as 201
        valid.bursts(12, 0, 1, 12, 1, 1);
        const TAnalysisResult r = analyse(valid);
        // firstDay still follows the date that was read as year 201, so it lies far before 2016.
        // This shows that shownDays makes its own choice and doesn't just hand firstDay on.
        QVERIFY(r.firstDay < day - 5000);
        QCOMPARE(shownDays(r).first, day);
        QCOMPARE(shownDays(r).last, day);

        TLogFixture loose; // a blank where the hour's leading zero goes: read, but not valid
        // Dated a day later than the other log, so the expected day + 1 can come only from this
        // line.
        loose.add(QStringLiteral("UTC Time  :  9:30:00 08/03/16"));
        const TAnalysisResult l = analyse(loose, QStringLiteral("loose.txt"));
        QCOMPARE(l.timeLines.validTimeLines, 0);
        QCOMPARE(shownDays(l).first, day + 1);
        QCOMPARE(shownDays(l).last, day + 1);

        // A result that was never filled has no time line of either sort, and its shown day is day
        // zero.
        QCOMPARE(shownDays(TAnalysisResult()).first, 0.0);
    }

    // Read warnings in short for a label: the bad time lines of every kind as one count,
    // then the cut lines and the unreadable PDOPs; in full, the bad time lines by kind.
    void readWarningsInShort() {
        // Set up by hand and not read from a log, so the wording is tested apart from the
        // counting. Without counts both texts are empty.
        TReadWarnings w;
        QCOMPARE(readWarningNoise(w).brief, QString());
        QCOMPARE(readWarningNoise(w).details, QString());
        // Kinds with a count of zero are left out of the short text, and a count of one takes the
        // singular: "1 cut line".
        w[TReadWarning::UnreadableTime].count = 2;
        w[TReadWarning::CutLine].count = 1;
        QCOMPARE(readWarningNoise(w).brief, QStringLiteral("2 bad time lines, 1 cut line"));
        w[TReadWarning::InvalidDate].count = 1;
        w[TReadWarning::MisshapenTime].count = 4;
        w[TReadWarning::UnreadablePdop].count = 3;
        // Adds up the three kinds of bad time line: 2 unreadable, 1 with an invalid date and 4
        // misshapen make 7. The cut line and the 3 PDOPs stay out of it.
        QCOMPARE(badTimeLines(w), 7);
        QCOMPARE(readWarningNoise(w).brief,
                 QStringLiteral("7 bad time lines, 1 cut line, 3 unreadable PDOPs"));
        QCOMPARE(readWarningNoise(w).details, readWarningTexts(w).join(u'\n'));
        const QStringList texts = readWarningTexts(w);
        // One text for the bad time lines together, then one for each of the five kinds with a
        // count. That puts the misshapen ones at index 3, after the unreadable times and the
        // invalid dates.
        QCOMPARE(texts.size(), 6);
        QVERIFY2(texts[0].startsWith(QStringLiteral("7 bad time lines")), qPrintable(texts[0]));
        QVERIFY2(
            texts[0].endsWith(QStringLiteral("; 2 with no readable time of day, 1 with no valid date, 4 not "
                                             "written with two digits in every field.")),
            qPrintable(texts[0]));
        QVERIFY2(texts[3].startsWith(QStringLiteral("4 time lines not written as hh:nn:ss")),
                 qPrintable(texts[3]));
    }

    // The value is read from columns 13 and 14 alone, and both have to form the number: " 7" and
    // "09" do, "7." and "7 " don't. The PDOP-and-satellites form has its value in the same two
    // columns. Values of 0 and 10 draw a point but are kept out of the average.
    void pdopValuesAndTheAverage_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("point"); // -1: no PDOP point
        QTest::addColumn<QString>("average");
        QTest::addColumn<bool>("controlMode");
        QTest::newRow("0 shows as 10 and is not averaged") << "PDOP      :  0" << 10.0 << "" << false;
        QTest::newRow("10 shows as 10 and is not averaged") << "PDOP      : 10" << 10.0 << "" << false;
        QTest::newRow("11 is no PDOP") << "PDOP      : 11" << -1.0 << "" << false;
        QTest::newRow("a digit followed by a point is no PDOP") << "PDOP      : 7." << -1.0 << "" << false;
        QTest::newRow("a digit followed by a blank is no PDOP") << "PDOP      : 7 " << -1.0 << "" << false;
        QTest::newRow("a blank and a digit") << "PDOP      :  7" << 7.0 << "Average PDOP: 7.00" << false;
        QTest::newRow("nothing after column 14 is read")
            << "PDOP      : 09.5" << 9.0 << "Average PDOP: 9.00" << false;
        QTest::newRow("the PDOP-and-satellites form sets control mode")
            << "PDOP; sats:  4, 07" << 4.0 << "Average PDOP: 4.00" << true;
        QTest::newRow("PDOP written in lower case is no PDOP line")
            << "pdop      :  4" << -1.0 << "" << false;
    }
    void pdopValuesAndTheAverage() {
        QFETCH(QString, line);
        QFETCH(double, point);
        QFETCH(QString, average);
        QFETCH(bool, controlMode);
        TLogFixture log;
        log.pdop = line;
        log.bursts(12, 0, 0, 12, 1, 1);
        const TAnalysisResult r = analyse(log);
        const double t = log.x(12, 1, 1);
        // Even without one readable PDOP the series gets its baseline point, because the baseline
        // goes to every series when the first minute closes.
        const TPoints expected = point < 0 ? TPoints{{t, 10}} : TPoints{{t, 10}, {t, point}};
        QCOMPARE(points(r, SeriesPdop), expected);
        QCOMPARE(r.controlMode, controlMode);
        // The summary has its parts divided by '\r'. Without an average the third part is left out
        // whole, the share of GPS-seeking with it, so one '\r' remains.
        if (average.isEmpty())
            QCOMPARE(r.summary.count(u'\r'), 1);
        else
            QVERIFY2(
                r.summary.endsWith(u'\r' + average + QStringLiteral(",  GPS-seeking 0% (lower is better)")),
                qPrintable(r.summary));
    }

    // A value below 1 is no reading: it stands for its minute (drawn at 10) only when
    // nothing from 1 to 10 was read in that minute.
    void pdopMinimum_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<double>("point");
        QTest::newRow("0 among 2s") << QStringList{" 2", " 2", " 0", " 2"} << 2.0;
        QTest::newRow("0 first, then 2s") << QStringList{" 0", " 2", " 2"} << 2.0;
        QTest::newRow("only 0s") << QStringList{" 0", " 0"} << 10.0;
        // The minus sign takes the first of the two columns, so this reads as -3 and falls under
        // the rule for values below 1.
        QTest::newRow("negative alone") << QStringList{"-3"} << 10.0;
        QTest::newRow("negative among 5s") << QStringList{" 5", "-1", " 5"} << 5.0;
        QTest::newRow("0 and 10") << QStringList{" 0", "10"} << 10.0;
        QTest::newRow("0, 1 and unreadable") << QStringList{" 0", " 1", "7."} << 1.0;
        QTest::newRow("0 and 11") << QStringList{" 0", "11"} << 10.0;
    }
    // Writes the values between two minute starts so that they fall in one minute, and expects
    // their lowest usable value at its closing line.
    void pdopMinimum() {
        QFETCH(QStringList, values);
        QFETCH(double, point);
        TLogFixture log;
        log.pdop.clear();
        log.time(12, 0, 0);
        for (const QString &v : values)
            log.add(QStringLiteral("PDOP      : ") + v);
        // The line at second 00 is the second minute start and the one at second 01 closes the
        // minute. Both are needed for the point.
        log.time(12, 1, 0).time(12, 1, 1);
        const TAnalysisResult r = analyse(log);
        const double t = log.x(12, 1, 1);
        QCOMPARE(points(r, SeriesPdop), (TPoints{{t, 10}, {t, point}}));
    }

    // Lines beyond the longest a load looks at are read cut, and counted.
    void longLinesAreCountedAsCut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<qint64>("cut");
        // Longer than the longest line a load looks at, so each use of it in a row adds one to the
        // cut count.
        const QByteArray longLine(70000, 'x');
        QTest::newRow("none") << QByteArray("UTC Time  : 12:00:00 07/03/16\r\nPDOP      :  3\r\n")
                              << qint64(2) << qint64(0);
        QTest::newRow("one inside") << QByteArray("PDOP      :  3\r\n" + longLine + "\r\nPDOP      :  4\r\n")
                                    << qint64(3) << qint64(1);
        // A last line without a line break still counts, both as a line and as cut.
        QTest::newRow("the last, unbroken")
            << QByteArray("PDOP      :  3\n" + longLine) << qint64(2) << qint64(1);
        QTest::newRow("two") << QByteArray(longLine + "\n" + longLine + "\n") << qint64(2) << qint64(2);
    }
    // A file's mark is its first bytes only: a second U+FEFF is a character of the first
    // line, which is then of no kind, as the emulator and the monitor read it too.
    void aSecondMarkIsACharacterOfTheFirstLine_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE");
    }
    // Saves the same two time lines twice, once with one mark and once with two, and compares what
    // is read. The second mark must spoil its own line and nothing else.
    void aSecondMarkIsACharacterOfTheFirstLine() {
        QFETCH(QByteArray, mark);
        const QString body =
            QStringLiteral("UTC Time  : 12:00:00 07/03/16\r\nUTC Time  : 12:00:05 07/03/16\r\n");
        // Tells the encodings apart by the length of the mark: three bytes for UTF-8, two for
        // UTF-16. The UTF-16 bytes are copied as they lie in memory, so they fit the LE mark on a
        // little-endian machine.
        auto encoded = [&mark](const QString &text) {
            if (mark.size() == 3)
                return text.toUtf8();
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QTemporaryDir dir;
        TextFile::saveBytes(dir.filePath(QStringLiteral("one.txt")), mark + encoded(body));
        // The extra U+FEFF is encoded along with the text, so on disk it is the same byte sequence
        // as the mark in front of it.
        TextFile::saveBytes(dir.filePath(QStringLiteral("two.txt")), mark + encoded(QChar(0xFEFF) + body));
        const TAnalysisResult one = analyseLogs({QStringLiteral("one.txt")}, dir.path() + u'/', QLocale::c());
        const TAnalysisResult two = analyseLogs({QStringLiteral("two.txt")}, dir.path() + u'/', QLocale::c());
        QCOMPARE(one.lineCount, 2);
        QCOMPARE(two.lineCount, 2);
        QCOMPARE(one.timeLines.validTimeLines, 2);
        QCOMPARE(two.timeLines.validTimeLines, 1);
        // The line that is lost is the first, 12:00:00. What remains is 12:00:05, so the first
        // time of one file is the last time of the other.
        QCOMPARE(two.timeLines.first, one.timeLines.last);
    }

    // Writes the bytes through QFile and not through the fixture, so line breaks, and the lack of
    // one at the end, reach the disk exactly as the row gives them.
    void longLinesAreCountedAsCut() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, lines);
        QFETCH(qint64, cut);
        QFile f(folder() + QStringLiteral("long.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const TAnalysisResult r = analyseLogs({QStringLiteral("long.txt")}, folder(), QLocale::c());
        QCOMPARE(qint64(r.lineCount), lines);
        QCOMPARE(r.warnings[TReadWarning::CutLine].count, cut);
    }

    // Every line the load could not take as written is counted by kind, with the first one's
    // place, for a person to find it; several files are one period, each line numbered in its own.
    void readWarningsCountEachKindAndPlaceTheFirst_data() {
        QTest::addColumn<QByteArrayList>("files"); // read in this (name) order
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("file"); // of the first, an index into files
        QTest::addColumn<qint64>("line");
        const QByteArray good = "UTC Time  : 12:00:00 07/03/16\r\nPDOP      :  3\r\n";
        // One character over the limit, the shortest line that is read cut.
        const QByteArray longLine(TextReader::LongestLine + 1, 'x');
        QTest::newRow("unreadable time") << QByteArrayList{good + "UTC Time  : 1x:00:00 07/03/16\r\n" + good +
                                                           "UTC Time  : ab:cd:ef 07/03/16\r\n"}
                                         << int(TReadWarning::UnreadableTime) << qint64(2) << 0 << qint64(3);
        // The first file has nothing wrong, so the first bad line is in file 1. Its number is 3
        // and not 5, because counting starts again in each file.
        QTest::newRow("invalid date") << QByteArrayList{good, good + "UTC Time  : 12:00:01 31/02/16\r\n"}
                                      << int(TReadWarning::InvalidDate) << qint64(1) << 1 << qint64(3);
        QTest::newRow("misshapen time")
            << QByteArrayList{good + good +
                              "UTC Time  :  9:00:00 07/03/16\r\nUTC Time  : 12:00:01 07/03/1\r\n"}
            << int(TReadWarning::MisshapenTime) << qint64(2) << 0 << qint64(5);
        QTest::newRow("unreadable PDOP")
            << QByteArrayList{good + "PDOP      : 3.\r\nPDOP      :  x\r\nPDOP      :  7\r\n"}
            << int(TReadWarning::UnreadablePdop) << qint64(2) << 0 << qint64(3);
        QTest::newRow("cut line in the second file")
            << QByteArrayList{good + longLine, good + good + longLine + "\n" + longLine}
            << int(TReadWarning::CutLine) << qint64(3) << 0 << qint64(3);
        QTest::newRow("nothing to say")
            << QByteArrayList{good} << int(TReadWarning::CutLine) << qint64(0) << 0 << qint64(0);
    }
    void readWarningsCountEachKindAndPlaceTheFirst() {
        QFETCH(QByteArrayList, files);
        QFETCH(int, kind);
        QFETCH(qint64, count);
        QFETCH(int, file);
        QFETCH(qint64, line);
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < files.size(); ++i) {
            // The number in the name makes the order of names the same as the order in files, so
            // the index in a row also picks the name of the file.
            names.append(QStringLiteral("2016-03-0%1_rx_data.txt").arg(i + 1));
            TextFile::saveBytes(dir.filePath(names.last()), files[i]);
        }
        // Read in chunks side by side or in one: the same places.
        const TAnalysisResult r = analyseLogs(names, dir.path() + u'/', QLocale::c());
        // Refers into r, so r has to outlive it. Without a warning of this kind, count and
        // firstLine are both 0.
        const TReadWarning &w = r.warnings[kind];
        QCOMPARE(w.count, count);
        QCOMPARE(w.firstLine, line);
        if (count > 0) {
            QCOMPARE(QFileInfo(w.firstFile).fileName(), names[file]);
            // The window's tooltip and the report say it.
            const QString text = readWarningTexts(r.warnings).join(u'\n');
            QVERIFY2(text.contains(QStringLiteral("(the first: line %1 of %2)").arg(line).arg(names[file])),
                     qPrintable(text));
        } else {
            QVERIFY(readWarningTexts(r.warnings).isEmpty());
        }
        // Only the kind asked for is counted here.
        for (int other = 0; other < TReadWarning::KindCount; ++other)
            if (other != kind)
                QCOMPARE(r.warnings[other].count, 0);
    }

    // Three line means of 1/3 do not add up exactly: the strength is summed and divided
    // in single precision, 0.3333333433 rather than 0.3333333333.
    void strengthMeanIsTakenInSinglePrecision() {
        TLogFixture log;
        log.time(12, 0, 0);
        for (int i = 0; i < 3; ++i)
            log.add(QStringLiteral("Sat level : 1,0,0"));
        log.time(12, 1, 0).time(12, 1, 1);
        const TAnalysisResult r = analyse(log);
        const double t = log.x(12, 1, 1);
        const TPoints strength = points(r, SeriesStrength);
        QCOMPARE(strength.size(), 2);
        QCOMPARE(strength[1].first, t);
        // Ten decimals are needed to see the difference: the single and the double result agree in
        // the first seven digits.
        QCOMPARE(QString::number(strength[1].second, 'f', 10), QStringLiteral("0.3333333433"));
        QCOMPARE(strength[1].second, double(1.0f / 3.0f));
    }

    // 2.125 is exact in binary, so this is a true tie and not the effect of a rounding error.
    // Rounding half to even would print 2.12. The log has no time line: the average is taken over
    // the PDOP lines and needs no closed minute.
    void averagePdopRoundsHalfAwayFromZero() {
        TLogFixture log;
        for (int i = 0; i < 7; ++i)
            log.add(QStringLiteral("PDOP      :  2"));
        log.add(QStringLiteral("PDOP      :  3")); // 17 / 8 = 2.125 exactly
        const QString summary = analyse(log).summary;
        QVERIFY2(summary.endsWith(u"\rAverage PDOP: 2.13,  GPS-seeking not available"), qPrintable(summary));
    }

    // The minute from 12:01:01 to 12:02:00 has PDOP lines but no readable value. The PDOP series
    // goes straight from the first point to the third, without a point at 12:02:01 and without a
    // drop to the baseline, while the fix series has its point there.
    void minuteWithOnlyUnreadablePdopAddsNoPdopPoint() {
        TLogFixture log;
        // A minute closes at its second-01 time line; the lines after it open the next.
        log.pdop = QStringLiteral("PDOP      :  4");
        log.bursts(12, 0, 0, 12, 1, 0);
        log.pdop = QStringLiteral("PDOP      : 4.");
        log.bursts(12, 1, 1, 12, 2, 0);
        log.pdop = QStringLiteral("PDOP      :  6");
        log.bursts(12, 2, 1, 12, 3, 1);
        const TAnalysisResult r = analyse(log);
        const double t1 = log.x(12, 1, 1), t2 = log.x(12, 2, 1), t3 = log.x(12, 3, 1);
        QCOMPARE(points(r, SeriesPdop), (TPoints{{t1, 10}, {t1, 4}, {t3, 6}}));
        QCOMPARE(xs(r, SeriesFix), (QList<double>{t1, t1, t2, t3}));
    }

    // Fix lines exist only from 12:02:01 to 12:03:00. The baseline still stands at the first
    // closed minute, the first real value comes at 12:03:01, and 12:04:01 repeats it although its
    // own minute had no fix line.
    void fixAndModePointsWaitForTheFirstFixLineThenRepeatTheLast() {
        TLogFixture log;
        log.fix.clear();
        log.bursts(12, 0, 0, 12, 2, 0);
        log.fix = QStringLiteral("Fix, Mode : 2D , Coarse");
        log.bursts(12, 2, 1, 12, 3, 0);
        log.fix.clear();
        log.bursts(12, 3, 1, 12, 4, 1);
        const TAnalysisResult r = analyse(log);
        const double t1 = log.x(12, 1, 1), t2 = log.x(12, 2, 1), t3 = log.x(12, 3, 1), t4 = log.x(12, 4, 1);
        QCOMPARE(points(r, SeriesFix), (TPoints{{t1, 0}, {t3, 0.8}, {t4, 0.8}}));
        QCOMPARE(points(r, SeriesMode), (TPoints{{t1, 0}, {t3, 10}, {t4, 10}}));
        // "Signal" needs a fix-and-mode line in its own minute.
        QCOMPARE(points(r, SeriesSignal), (TPoints{{t1, 0}, {t3, 100}}));
        // Strength doesn't depend on fix lines, so it has a point for each of the four minutes
        // after the baseline.
        QCOMPARE(xs(r, SeriesStrength), (QList<double>{t1, t1, t2, t3, t4}));
    }

    // When a line holds two keywords the better one wins: 3D over 2D, fine over coarse. A line
    // with no known keyword counts as no fix and inactive. The 62 in the summaries is the number
    // of bursts from 12:00:00 to 12:01:01.
    void fixAndModeKeywords_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("fix");
        QTest::addColumn<double>("mode");
        QTest::addColumn<QString>("summary");
        const QString fix3D = "Fixes: none/2D/3D:  0%, 0%, 100%  (0, 0, 62)\r";
        QTest::newRow("2D with 3D counts as 3D")
            << "Fix, Mode : 2D 3D , Inactive" << 1.6 << 0.0
            << fix3D + "Control: inactive/coarse/fine:  100%, 0%, 0%  (62, 0, 0)";
        QTest::newRow("Coarse with Fine counts as fine")
            << "Fix, Mode : No Fix , Coarse Fine" << 0.0 << 20.0
            << "Fixes: none/2D/3D:  100%, 0%, 0%  (62, 0, 0)\rControl: inactive/coarse/fine:  0%, 0%, 100%  "
               "(0, 0, 62)";
        QTest::newRow("2D and Coarse") << "Fix, Mode : 2D , Coarse" << 0.8 << 10.0
                                       << "Fixes: none/2D/3D:  0%, 100%, 0%  (0, 62, 0)\rControl: "
                                          "inactive/coarse/fine:  0%, 100%, 0%  (0, 62, 0)";
        QTest::newRow("Control counts as fine")
            << "Fix, Mode : 3D , Control" << 1.6 << 20.0
            << fix3D + "Control: inactive/coarse/fine:  0%, 0%, 100%  (0, 0, 62)";
        QTest::newRow("keywords are compared case included")
            << "Fix, Mode : 3d , fine" << 0.0 << 0.0
            << "Fixes: none/2D/3D:  100%, 0%, 0%  (62, 0, 0)\rControl: inactive/coarse/fine:  100%, 0%, 0%  "
               "(62, 0, 0)";
        // The colon comes earlier here than in the usual form, but "Fix, Mode" is the same nine
        // characters, and the keywords are found wherever they stand after it.
        QTest::newRow("the line is known by its first nine characters")
            << "Fix, Mode: 3D , Fine" << 1.6 << 20.0
            << fix3D + "Control: inactive/coarse/fine:  0%, 0%, 100%  (0, 0, 62)";
    }
    void fixAndModeKeywords() {
        QFETCH(QString, line);
        QFETCH(double, fix);
        QFETCH(double, mode);
        QFETCH(QString, summary);
        TLogFixture log;
        // Without PDOP lines the summary ends after the control part, so it can be compared whole.
        log.pdop.clear();
        log.fix = line;
        log.bursts(12, 0, 0, 12, 1, 1);
        const TAnalysisResult r = analyse(log);
        const double t = log.x(12, 1, 1);
        QCOMPARE(points(r, SeriesFix), (TPoints{{t, 0}, {t, fix}}));
        QCOMPARE(points(r, SeriesMode), (TPoints{{t, 0}, {t, mode}}));
        QCOMPARE(r.summary, summary);
    }

    void fixSharesAreTakenFromASinglePrecisionHundredth() {
        // h = 40 / 100 held as a single is a hair above 0.4, so 2.5 and 97.5 come out a
        // hair below and round down; in double they would print 3 and 98.
        TLogFixture log;
        // One 2D line against 39 with 3D gives 1/40 and 39/40, that is exact shares of 2.5 and
        // 97.5 per cent, where the precision decides the rounding.
        log.add(QStringLiteral("Fix, Mode : 2D , Coarse"));
        for (int i = 0; i < 39; ++i)
            log.add(QStringLiteral("Fix, Mode : 3D , Fine"));
        QCOMPARE(analyse(log).summary,
                 QStringLiteral("Fixes: none/2D/3D:  0%, 2%, 97%  (0, 1, 39)\r"
                                "Control: inactive/coarse/fine:  0%, 2%, 97%  (0, 1, 39)"));
    }

    void controlModeSharesCountCoarseInTheWhole() {
        TLogFixture log;
        // 11 is out of range, so it gives no average, yet the form of the line alone turns on
        // control mode.
        log.add(QStringLiteral("PDOP; sats: 11"));
        // Control mode prints two shares, but coarse lines stay in the whole: 2 of 4 inactive is
        // 50%, 1 of 4 control is 25%, and the missing 25% is the coarse line.
        for (const char *mode : {"Inactive", "Inactive", "Coarse", "Control"})
            log.add(QStringLiteral("Fix, Mode : 3D , ") + QLatin1String(mode));
        QCOMPARE(analyse(log).summary, QStringLiteral("Fixes: none/2D/3D:  0%, 0%, 100%  (0, 0, 4)\r"
                                                      "Control: inactive/control:  50%, 25%  (2, 1)"));
    }

    // The share is the eight-entry lists over the six- and eight-entry lists together: 1 of 8
    // gives 12.5, rounded up to 13. A seven-entry list changes neither number, so one list of
    // eight among three of seven gives 100%. With neither length there is nothing to divide by,
    // and the text says so.
    void seekingShare_data() {
        QTest::addColumn<QList<int>>("listLengths");
        QTest::addColumn<QString>("ending");
        QTest::newRow("one eight-entry and seven six-entry lists give 12.5, printed 13")
            << QList<int>{8, 6, 6, 6, 6, 6, 6, 6} << ",  GPS-seeking 13% (lower is better)";
        QTest::newRow("seven-entry lists count in neither")
            << QList<int>{7, 7, 8, 7} << ",  GPS-seeking 100% (lower is better)";
        QTest::newRow("six-entry lists only") << QList<int>{6, 7, 6} << ",  GPS-seeking 0% (lower is better)";
        QTest::newRow("no six- or eight-entry list at all")
            << QList<int>{7, 5, 9} << ",  GPS-seeking not available";
    }
    void seekingShare() {
        QFETCH(QList<int>, listLengths);
        QFETCH(QString, ending);
        TLogFixture log;
        log.add(QStringLiteral("PDOP      :  5"));
        for (int n : listLengths) {
            // What counts for this share is the length of the list, so the entries are blanks of
            // "00" with one satellite in use.
            QStringList entries(n, QStringLiteral("00"));
            entries[0] = QStringLiteral("12");
            log.add(QStringLiteral("Sat PRN   : ") + entries.join(u','));
        }
        const TAnalysisResult r = analyse(log);
        QCOMPARE(r.summary, QStringLiteral("Fix summary not available\rMode summary not available\r"
                                           "Average PDOP: 5.00") +
                                ending);
    }

    // Follows one minute with two level lines. The first comes when no satellite is tracked: it
    // adds nothing to the signal sum but counts in the divisor. The second has one level above
    // zero for two tracked satellites, a half. The signal is 100 * 0.5 / 2 = 25.
    void levelLineWithoutTrackedSatellitesCountsOnlyInTheDivisor() {
        TLogFixture log;
        log.time(12, 0, 0).time(12, 1, 0);
        log.add(QStringLiteral("Sat PRN   : 12,05,00,00,00,00"));
        log.time(12, 1, 1); // the point sets tracked satellites back to 0
        log.add(QStringLiteral("Sat level : 5,3,0,0,0,0"));
        log.add(QStringLiteral("Fix, Mode : 3D , Fine"));
        log.add(QStringLiteral("Sat PRN   : 12,05,00,00,00,00"));
        log.add(QStringLiteral("Sat level : 5,0,0,0,0,0"));
        log.time(12, 2, 0).time(12, 2, 1);
        const TAnalysisResult r = analyse(log);
        const double t1 = log.x(12, 1, 1), t2 = log.x(12, 2, 1);
        QCOMPARE(points(r, SeriesSignal), (TPoints{{t1, 0}, {t2, 100 * 0.5 / 2}}));
        // Both level lines have one good satellite: a 5 is counted, the 3 beside it in the first
        // line is not, so the mean is 1.
        QCOMPARE(points(r, SeriesNumGood), (TPoints{{t1, 0}, {t2, 1}}));
        // Line means 8/6 and 5/6 summed in single precision: 13/12 as a single.
        QCOMPARE(points(r, SeriesStrength), (TPoints{{t1, 0}, {t2, double(13.0f / 12.0f)}}));
    }

    // An entry that is no number keeps its place in the list as a zero, so it still weighs in the
    // mean. Signs, blanks around a number and quotes are read: 12, 7 and "9" are the three
    // satellites in use, and "+6" is 6.
    void listEntriesThatAreNoNumbersCountAsZero() {
        TLogFixture log;
        log.time(12, 0, 0).time(12, 1, 0);
        log.add(QStringLiteral("Sat PRN   : 12,xx,7,\"9\",,")); // 6 entries, 3 in use
        log.add(QStringLiteral("Sat level : 5, 4x ,3,,+6,-2")); // 6 entries: 5 0 3 0 6 -2
        log.add(QStringLiteral("Fix, Mode : 3D , Fine"));
        log.time(12, 1, 1);
        const TAnalysisResult r = analyse(log);
        const double t = log.x(12, 1, 1);
        // The levels above zero are 5, 3 and 6, which for three satellites in use makes a signal
        // of 100. Only 5 and 6 count as good.
        QCOMPARE(points(r, SeriesNumGood), (TPoints{{t, 0}, {t, 2}}));
        QCOMPARE(points(r, SeriesSignal), (TPoints{{t, 0}, {t, 100.0}}));
        // The negative level is subtracted: 5 + 0 + 3 + 0 + 6 - 2 = 12, over 6 entries, is 2.
        QCOMPARE(points(r, SeriesStrength), (TPoints{{t, 0}, {t, double(float(12.0 / 6))}}));
    }

    // Both rows pass the names in the wrong order, so reading them as given would start the notes
    // at the later time. In the second row a comparison by character code would also fail, as "B"
    // comes before "a" there.
    void severalNamesAreReadInAscendingOrderIgnoringCase_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("timeLines");
        QTest::addColumn<QString>("notes");
        QTest::newRow("day logs join in date order")
            << QStringList{"2016-03-08_rx_data.txt", "2016-03-07_rx_data.txt"}
            << QStringList{"UTC Time  : 00:10:00 08/03/16", "UTC Time  : 23:50:00 07/03/16"}
            << "2016-Mar-07 from 23:50 to 00:09, 2 lines";
        QTest::newRow("case is ignored")
            << QStringList{"B.txt", "a.txt"}
            << QStringList{"UTC Time  : 10:00:00 07/03/16", "UTC Time  : 09:00:00 07/03/16"}
            << "2016-Mar-07 from 09:00 to 09:59, 2 lines";
    }
    void severalNamesAreReadInAscendingOrderIgnoringCase() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, timeLines);
        QFETCH(QString, notes);
        QTemporaryDir dir;
        for (qsizetype i = 0; i < names.size(); ++i)
            TestFiles::saveLines(dir.filePath(names[i]), {timeLines[i]});
        QCOMPARE(analyseLogs(names, dir.path() + u'/', QLocale::c()).notes, notes);
    }

    // Checks that a single name is not split at blanks or commas and not stripped of its quotes;
    // otherwise another file would be looked for and the load would throw.
    void oneNameIsTakenUnchanged_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("with a blank") << "day log.txt";
        QTest::newRow("with a comma") << "2016-03-07,copy.txt";
#ifndef Q_OS_WIN // a double quote cannot be part of a file name on Windows
        QTest::newRow("with a quote and blanks") << "\"old\" day log .txt";
#endif
    }
    void oneNameIsTakenUnchanged() {
        QFETCH(QString, name);
        TLogFixture log;
        log.bursts(12, 0, 0, 12, 0, 9);
        // Ten bursts of five lines.
        QCOMPARE(analyse(log, name).lineCount, 50);
    }

    // The two files named x.txt have 2 and 3 lines, so the line count tells which one was read.
    // Together they give 5, so the same name in two folders is two files.
    void absoluteNamesAreReadFromTheirPathAndOthersFromTheDataFolder() {
        QTemporaryDir elsewhere;
        TestFiles::saveLines(elsewhere.filePath("x.txt"), {"a", "b"});
        TestFiles::saveLines(folder() + "x.txt", {"a", "b", "c"});
        TestFiles::saveLines(elsewhere.filePath("only-elsewhere.txt"), {"a"});
        QCOMPARE(analyseLogs({elsewhere.filePath("x.txt")}, folder()).lineCount, 2);
        QCOMPARE(analyseLogs({"x.txt"}, folder()).lineCount, 3);
        QCOMPARE(analyseLogs({elsewhere.filePath("x.txt"), "x.txt"}, folder()).lineCount, 5);
        // A relative name never falls back to the working folder.
        const QString cwd = QDir::currentPath();
        // Moves to the folder that does have the file, so a lookup in the working folder would
        // succeed and the expected error would not come. The working folder belongs to the whole
        // process, so it is set back for the tests that follow.
        QDir::setCurrent(elsewhere.path());
        QVERIFY_THROWS_EXCEPTION(EFileError, analyseLogs({"only-elsewhere.txt"}, folder()));
        QDir::setCurrent(cwd);
    }

    // Expects lastDay to stay on the first day up to and including 01:00 of the next, and to move
    // on at 01:01. A log that runs a little past midnight is thus still shown as one day.
    void logRunningIntoHourZeroKeepsItsFirstDayAsLastDay_data() {
        QTest::addColumn<QTime>("end");
        QTest::addColumn<int>("lastDayOffset");
        QTest::newRow("into 00:59") << QTime(0, 59, 5) << 0;
        QTest::newRow("into 01:00, minute 00") << QTime(1, 0, 30) << 0;
        QTest::newRow("into 01:01") << QTime(1, 1, 5) << 1;
    }
    void logRunningIntoHourZeroKeepsItsFirstDayAsLastDay() {
        QFETCH(QTime, end);
        QFETCH(int, lastDayOffset);
        TLogFixture log;
        log.bursts(log.at(23, 58, 0), QDateTime(QDate(2016, 3, 8), end, Qt::UTC));
        const TAnalysisResult r = analyse(log);
        const double day = DayCount::fromDate(QDate(2016, 3, 7));
        QCOMPARE(r.firstDay, day);
        QCOMPARE(r.lastDay, day + lastDayOffset);
        // The point just after midnight keeps its true time on the next day, the last argument
        // being the day offset, although lastDay may still name the day before.
        QVERIFY(xs(r, SeriesFix).contains(log.x(0, 0, 1, 1)));
    }

    // The order matters: the control log goes first, so a flag carried over from one call to the
    // next would show up in the second result.
    void controlModeFlagFollowsEachCall() {
        TLogFixture control;
        control.pdop = QStringLiteral("PDOP; sats:  4, 07");
        control.fix = QStringLiteral("Fix, Mode : 3D , Control");
        control.bursts(12, 0, 0, 12, 1, 1);
        const TAnalysisResult first = analyse(control, "control.txt");
        QVERIFY(first.controlMode);
        QVERIFY2(first.summary.contains(u"\rControl: inactive/control:  0%, 100%  (0, 62)\r"),
                 qPrintable(first.summary));

        TLogFixture regular;
        regular.bursts(12, 0, 0, 12, 1, 1);
        const TAnalysisResult second = analyse(regular, "regular.txt");
        QVERIFY(!second.controlMode);
        QVERIFY2(second.summary.contains(u"\rControl: inactive/coarse/fine:  0%, 0%, 100%  (0, 0, 62)\r"),
                 qPrintable(second.summary));
    }

    // Names are read in sorted order, so the rows put the bad one after and before good.txt. The
    // folder exists but cannot be read as a file.
    void unreadableFileFailsTheWholeCall_data() {
        QTest::addColumn<QString>("badName");
        QTest::newRow("a missing file read after a good one") << "missing.txt";
        QTest::newRow("a missing file read before a good one") << "a-missing.txt";
        QTest::newRow("a folder") << "folder";
    }
    void unreadableFileFailsTheWholeCall() {
        QFETCH(QString, badName);
        TLogFixture log;
        log.bursts(12, 0, 0, 12, 1, 5);
        const TAnalysisResult shown = analyse(log, "good.txt");
        QDir(folder()).mkpath("folder");
        // Starts as a copy of a good result. The throw comes before the assignment, so it has to
        // be unchanged afterwards.
        TAnalysisResult result = shown;
        try {
            result = analyseLogs({"good.txt", badName}, folder());
            // Reached only if nothing was thrown; QFAIL records the failure and leaves the
            // function.
            QFAIL("no error");
        } catch (const EFileError &e) {
            QCOMPARE(e.path(), folder() + badName);
            QVERIFY2(e.message().contains(badName), qPrintable(e.message()));
        }
        QCOMPARE(result.notes, shown.notes);
        QCOMPARE(result.series[SeriesPdop].size(), shown.series[SeriesPdop].size());
    }

    // Points need a closed minute and so a time line, and without a point there is no baseline
    // either. The summary counts lines directly and still has its figures. Day zero is printed as
    // 1899-Dec-30.
    void logWithoutTimeLineMakesNoPointAndShowsDayZero() {
        TLogFixture log;
        log.add(QStringLiteral("PDOP      :  3")).add(QStringLiteral("Sat level : 5,3"));
        log.add(QStringLiteral("Fix, Mode : 3D , Fine"));
        const TAnalysisResult r = analyse(log);
        for (int s = 0; s < SeriesCount; ++s)
            QVERIFY(r.series[s].isEmpty());
        QCOMPARE(r.firstDay, 0.0);
        QCOMPARE(r.lastDay, 0.0);
        QCOMPARE(r.notes, QStringLiteral("1899-Dec-30 from 00:00 to 00:00, 3 lines"));
        QCOMPARE(r.summary, QStringLiteral("Fixes: none/2D/3D:  0%, 0%, 100%  (0, 0, 1)\r"
                                           "Control: inactive/coarse/fine:  0%, 0%, 100%  (0, 0, 1)\r"
                                           "Average PDOP: 3.00,  GPS-seeking not available"));
    }

    // Unlike the fix and the mode, a missing PDOP average gets no text of its own, so the summary
    // ends after two parts.
    void emptyLogHasNoSummaryFigures() {
        TLogFixture log;
        const TAnalysisResult r = analyse(log);
        QCOMPARE(r.lineCount, 0);
        QCOMPARE(r.summary, QStringLiteral("Fix summary not available\rMode summary not available"));
    }

    // The log before the tail ends at 12:01:05 with a baseline and one point, so 2 fix points
    // means that the tail closed no minute and 3 that it closed one. The end time again lags by
    // five seconds: 13:31:01 is shown as 13:30.
    void malformedTimeLines_data() {
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QString>("toTime");
        QTest::addColumn<int>("fixPoints");
        // The blank in the seconds keeps the first line from being a minute start, so the line at
        // second 01 that follows finds no minute to close.
        QTest::newRow("a second with a leading blank is no minute start")
            << QStringList{"UTC Time  : 12:02: 0 07/03/16", "UTC Time  : 12:02:01 07/03/16"} << "12:01" << 2;
        QTest::newRow("a date that does not exist keeps the time of day only")
            << QStringList{"UTC Time  : 13:30:00 31/02/16", "UTC Time  : 13:31:00 31/02/16",
                           "UTC Time  : 13:31:01 31/02/16"}
            << "13:30" << 2;
        QTest::newRow("an hour above 23 is ignored")
            << QStringList{"UTC Time  : 24:02:00 07/03/16"} << "12:01" << 2;
        QTest::newRow("a cut time line is ignored") << QStringList{"UTC Time  : 1"} << "12:01" << 2;
        QTest::newRow("a regular minute still closes")
            << QStringList{"UTC Time  : 12:02:00 07/03/16", "UTC Time  : 12:02:01 07/03/16"} << "12:01" << 3;
    }
    void malformedTimeLines() {
        QFETCH(QStringList, tail);
        QFETCH(QString, toTime);
        QFETCH(int, fixPoints);
        TLogFixture log;
        log.bursts(12, 0, 0, 12, 1, 5);
        log.lines += tail;
        const TAnalysisResult r = analyse(log);
        QVERIFY2(r.notes.startsWith(QStringLiteral("2016-Mar-07 from 12:00 to %1,").arg(toTime)),
                 qPrintable(r.notes));
        QCOMPARE(r.series[SeriesFix].size(), fixPoints);
        QCOMPARE(r.firstDay, DayCount::fromDate(QDate(2016, 3, 7)));
    }

    void aNulIsAnOrdinaryCharacterOfItsLine() {
        // Line noise: the line holding the NUL keeps its kind by its start, and every line
        // after it is read.
        QTemporaryDir dir;
        QFile a(dir.filePath("a.txt"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        // An array and not a pointer, so that its size is known in spite of the NULs inside. The
        // first NUL stands within the second line, the second at the beginning of the third.
        static const char bytes[] = "PDOP      :  3\r\nPDOP      :  5\0PDOP      :  1\r\n\0PDOP      :  1\r\n"
                                    "PDOP      :  2\r\n";
        // Leaves off the NUL that ends the literal. A write that measured the text as a C string
        // would stop at the first NUL instead.
        a.write(bytes, sizeof bytes - 1);
        a.close();
        TestFiles::saveLines(dir.filePath("b.txt"), {"PDOP      :  7"});
        const TAnalysisResult r = analyseLogs({"a.txt", "b.txt"}, dir.path() + u'/');
        QCOMPARE(r.lineCount, 5);
        // 3, 5, 2 and 7; the line that begins with a NUL is of no kind.
        QVERIFY2(r.summary.endsWith(u"Average PDOP: 4.25,  GPS-seeking not available"),
                 qPrintable(r.summary));
    }

    // The names are sorted, so the log from 14:00 is read first and the one from 12:00 after it.
    // The earlier points have to be placed in front of those already there.
    void pointsGoingBackInTimeAreKeptInAscendingOrder() {
        // Two logs whose names sort against their times: the later points come first.
        QTemporaryDir dir;
        TLogFixture late;
        late.bursts(14, 0, 0, 14, 1, 5);
        late.save(dir.filePath("a.txt"));
        TLogFixture early;
        early.bursts(12, 0, 0, 12, 1, 5);
        early.save(dir.filePath("b.txt"));
        const TAnalysisResult r = analyseLogs({"b.txt", "a.txt"}, dir.path() + u'/');
        // After the late log the state machine is mid-minute, so 12:00:01 already closes one.
        const double a = late.x(14, 1, 1), b0 = early.x(12, 0, 1), b1 = early.x(12, 1, 1);
        // The baseline stays with the point that was made first, the one at 14:01:01. The points
        // put in front of it get no baseline of their own.
        QCOMPARE(points(r, SeriesFix), (TPoints{{b0, 1.6}, {b1, 1.6}, {a, 0}, {a, 1.6}}));
    }

    void timesJumpingBetweenTwoDaysEveryBurst() {
        // A clock that steps back and forth a day and more on every burst: each minute is
        // logged once however often the time comes back to it, both dates read right, the
        // points and the events in ascending order.
        TLogFixture log;
        // The two clocks are 36 hours apart, on different days, and each advances one second per
        // round.
        const QDateTime morning = log.at(10, 0, 0), evening = log.at(22, 0, 0).addDays(1);
        for (int s = 0; s < 5 * 60; ++s) {
            // A loss of 3D fix closing after a hundred gaps that began after it.
            log.fix = s >= 100 && s < 200 ? QStringLiteral("Fix, Mode : 2D , Fine")
                                          : QStringLiteral("Fix, Mode : 3D , Fine");
            log.burst(morning.addSecs(s)).burst(evening.addSecs(s));
        }
        const TAnalysisResult r = analyse(log);
        // Five minutes on each of two days make 10 logged minutes, while the 300 rounds write 600
        // time lines.
        QCOMPARE(r.timeLines.loggedMinutes, qint64(10));
        QCOMPARE(r.timeLines.validTimeLines, qint64(600));
        // The whole part of x is the day, the fraction the time of day, so cutting the fraction
        // off gives the expected day.
        QCOMPARE(r.firstDay, std::trunc(log.x(10, 0, 0)));
        QCOMPARE(r.lastDay, std::trunc(log.x(22, 0, 0, 1)));
        for (int s = 0; s < SeriesCount; ++s) {
            const QList<double> x = xs(r, TSeriesIndex(s));
            QVERIFY(std::is_sorted(x.begin(), x.end()));
            // The bounds show that no burst was given the date of the other clock in part, which
            // would put a point outside the two stretches.
            QVERIFY(!x.isEmpty() && x.constFirst() >= log.x(10, 0, 0) && x.constLast() <= log.x(22, 5, 0, 1));
        }
        // Every step forward is a gap: one from each morning second to its evening second.
        QCOMPARE(r.timeLines.gaps().size(), qsizetype(5 * 60));
        // Kept as they ended, listed in order: the same events either way.
        QVERIFY(!std::is_sorted(r.timeLines.events.begin(), r.timeLines.events.end(), eventOrder));
        QList<TEvent> expected = r.timeLines.events;
        // Stable, so events that compare as equal keep the order in which they were stored.
        std::stable_sort(expected.begin(), expected.end(), eventOrder);
        QCOMPARE(r.timeLines.sortedEvents(), expected);
        QCOMPARE(expected.constFirst().kind, TEvent::Gap);
        // The fix is 2D from round 100 to 199 without a break, so the loss is one event even
        // though the time jumps between two days all through it.
        QCOMPARE(std::count_if(expected.begin(), expected.end(),
                               [](const TEvent &e) { return e.kind == TEvent::No3D; }),
                 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in a source file, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestLogAnalysis)
#include "tst_LogAnalysis.moc"
