// Each satellite per minute: level lines matched channel by channel with the latest PRN
// line, summed over the six series' minutes. Small hand-made logs for every rule, a
// generated day against a plain reading of its lines, and chunk cuts anywhere.
#include "ChunkPipeline.h"
#include "CsvBlocks.h"
#include "LineNoise.h"
#include "LogAnalysis.h"
#include "LogFixture.h"
#include "NoisyTimeLines.h"
#include "ProgramRun.h"
#include "ReceiverLines.h"
#include "ReceiverOutput.h"
#include "ReportCommand.h"
#include "SatelliteMinutes.h"
#include "SatelliteRowRuns.h"
#include "TextFiles.h"
#include "TextReader.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {

// Written out here and not taken from the program, so a change to the columns shows as a failure.
const QString Header = QStringLiteral("time,prn,lines,tracked,good,level_mean,level_max");

// Strips the frame from the CSV so the tests can compare rows. The text ends in a newline, so the
// split leaves an empty last item: 3 rows give 5 items, and mid(1, 3) keeps the rows. A wrong
// header or a missing last newline gives a single item that matches no expected row, and the
// failure then shows the whole text.
QStringList csvLines(const QList<TSatelliteRow> &rows) {
    QStringList lines = QString::fromUtf8(satellitesCsv(rows)).split(u'\n');
    if (lines.value(0) != Header || !lines.endsWith(QString()))
        return {QStringLiteral("bad CSV frame: ") + lines.join(u'|')};
    return lines.mid(1, lines.size() - 2);
}

// A whole number as a list entry holds it, read the plain way: blanks, a sign, digits.
int entryValue(QStringView item) {
    // Blanks may stand before the number but not after it, and a lone sign is no number. Static,
    // so the pattern is compiled once for the many thousand entries of a generated day.
    static const QRegularExpression whole(QStringLiteral("^ *[+-]?[0-9]+$"));
    if (!whole.match(item).hasMatch())
        return 0;
    bool ok = false;
    // Read in 64 bits first so that a number beyond an int can be seen and turned into 0, like
    // other unreadable entries, and is not cut down to some other value.
    const qint64 v = item.trimmed().toLongLong(&ok);
    return ok && v >= INT_MIN && v <= INT_MAX ? int(v) : 0;
}

// The list starts after the 12 characters of "Sat PRN   : " or "Sat level : ", and 99 more at most
// are read. An unreadable entry stays in the list as 0, so the later entries keep their channel
// numbers.
QList<int> entries(const QString &line) {
    QList<int> values;
    for (const QString &item : ReceiverLines::splitCommaList(QStringView(line).mid(12, 99)))
        values.append(entryValue(item));
    return values;
}

// The rows of a log read the slow, plain way: one pass over its lines with maps.
struct TReference {
    // In the form that csvLines() gives, so the two can be compared directly.
    QStringList rows;
    // One entry for each closed minute, also for a minute without rows, so its size is the number
    // of minute points.
    QList<qint64> levelLinesPerMinute;
};

// A second reading of the rules, kept simple so that it can be checked by eye, against which the
// real analysis is compared. Level lines add to the open minute, a closing time line turns the
// sums into rows, and what is still open at the end of the lines is dropped.
TReference reference(const QStringList &lines) {
    TReference ref;
    // The latest PRN line stays in force until the next one, also across closed minutes and
    // midnight, so these two are not reset when a minute closes.
    QList<int> prns;
    bool havePrns = false;
    // 0 until a time line with second 00 is met, 1 after the first or after a closed minute, 2
    // when the next second 01 may close. For 12:00:00, 12:00:01, 12:01:00, 12:01:01 the state runs
    // 1, 1, 2, and the last line closes the minute and leaves 1.
    int state = 0;
    qint64 levelLines = 0;
    // The map keeps its keys sorted, which gives the rows of a minute in numeric PRN order without
    // a sort.
    QMap<int, std::array<qint64, 5>> minute; // lines, tracked, good, sum, max
    for (const QString &line : lines) {
        if (line.startsWith(u"UTC Time  : ")) {
            // Two-column fields; the year is "20" and its two columns.
            auto field = [&](int column) { return QStringView(line).mid(column - 1, 2); };
            static const QRegularExpression number(QStringLiteral("^ *[+-]?[0-9]+$"));
            static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
            bool readable = digits.match(field(28)).hasMatch();
            for (int column : {13, 16, 19, 22, 25})
                readable = readable && number.match(field(column)).hasMatch();
            // A time line that cannot be read is passed over whole: it neither moves the state nor
            // closes a minute, and the sums go on.
            if (!readable)
                continue;
            const QTime time(entryValue(field(13)), entryValue(field(16)), entryValue(field(19)));
            const QDate date(QStringLiteral("20%1").arg(field(28)).toInt(), entryValue(field(25)),
                             entryValue(field(22)));
            // Fields can be numbers and still name no moment, such as 31/02; such a line is passed
            // over as well.
            if (!time.isValid() || !date.isValid())
                continue;
            // The two characters are compared as text, so a second written " 0" is no minute mark
            // although it reads as a number.
            const QString second = field(19).toString();
            if (second == u"00") {
                // A further 00 in state 2 leaves it at 2. When the 01 after a mark is missing, the
                // minute stays open and the next one that is met closes both together.
                state = state == 0 ? 1 : 2;
            } else if (second == u"01" && state == 2) {
                // Built in UTC, so no daylight-saving change of the machine can shift or reject a
                // time.
                const QString when =
                    QDateTime(date, time, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                for (auto it = minute.cbegin(); it != minute.cend(); ++it) {
                    const auto &v = it.value();
                    ref.rows.append(QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                        .arg(when)
                                        .arg(it.key())
                                        .arg(v[0])
                                        .arg(v[1])
                                        .arg(v[2])
                                        .arg(levelMeanText(v[3], v[0]))
                                        .arg(v[4]));
                }
                // Stored before the count is cleared, and outside the loop over the PRNs, so a
                // minute that yields no row still has its entry.
                ref.levelLinesPerMinute.append(levelLines);
                minute.clear();
                levelLines = 0;
                // Back to 1 and not 0: the minute just closed began at a mark, so a single further
                // 00 makes the next one ready to close.
                state = 1;
            }
        } else if (line.startsWith(u"Sat PRN   : ")) {
            prns = entries(line);
            havePrns = true;
        } else if (line.startsWith(u"Sat level : ")) {
            // Counted ahead of the test for a PRN line, so this is the number of level lines met,
            // whether or not they could be given to a satellite.
            ++levelLines;
            if (!havePrns)
                continue;
            const QList<int> levels = entries(line);
            QSet<int> seen;
            // Channels pair up by position, and the shorter list sets the end: with 8 PRNs and 6
            // levels the last two PRNs get nothing, not a level of 0.
            for (int i = 0; i < std::min(prns.size(), levels.size()); ++i) {
                // PRN 0 is an empty channel or an unreadable entry. A PRN met earlier in the same
                // line is left out too, so a line adds at most one to its count.
                if (prns[i] <= 0 || seen.contains(prns[i]))
                    continue;
                seen.insert(prns[i]);
                auto &v = minute[prns[i]];
                // Takes the first level as it is, because the 0 of a new entry would otherwise win
                // over a negative level. It has to stand before the line count is raised, as v[0]
                // == 0 is how it knows the first line.
                v[4] = v[0] == 0 ? levels[i] : std::max<qint64>(v[4], levels[i]);
                ++v[0];
                // The comparisons add 1 or 0: a level above 0 counts as tracked, one of 4 or more
                // as good. The sum takes the level whatever it is, so a line at level 0 lowers the
                // mean.
                v[1] += levels[i] > 0;
                v[2] += levels[i] >= 4;
                v[3] += levels[i];
            }
        }
    }
    return ref;
}

} // namespace

// Three things are held against each other here: rows written out by hand, the plain reading in
// reference(), and the program's own outputs, the charts among them.
class TestSatelliteMinutes : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    // The name may hold a folder, as in "noisy/2016-03-08_rx_data.txt", so the parent is made
    // first; for a bare name it is FDir itself and already there.
    QString save(const QString &name, const QStringList &lines) {
        const QString path = FDir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        TestFiles::saveLines(path, lines);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // The mean is given as a sum and a count of lines, so it can be rounded from whole numbers;
    // the rows are values where rounding a double would be a risk.
    void levelMeans_data() {
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(300) << qint64(60) << "5.00";
        // 17/8 is exactly 2.125. Formatting that rounds a tie to the even digit gives 2.12, while
        // the CSV wants 2.13.
        QTest::newRow("a half up, where the double would round down") << qint64(17) << qint64(8) << "2.13";
        QTest::newRow("a half away from zero below zero") << qint64(-17) << qint64(8) << "-2.13";
        // 201/200 is 1.005, but the nearest double lies a little below it and would print as 1.00.
        QTest::newRow("1.005 is no double") << qint64(201) << qint64(200) << "1.01";
        QTest::newRow("just below a half") << qint64(200) << qint64(201) << "1.00";
        QTest::newRow("zero") << qint64(0) << qint64(61) << "0.00";
        // -1/1000 rounds to zero, and the sign has to go with it, so that the text is not "-0.00".
        QTest::newRow("a tiny negative is no minus zero") << qint64(-1) << qint64(1000) << "0.00";
        QTest::newRow("thirds") << qint64(20) << qint64(3) << "6.67";
        // The sum is 2147483647500, far beyond 32 bits, and the mean keeps both its decimals.
        QTest::newRow("the largest levels")
            << qint64(2147483647) * 1000 + 500 << qint64(1000) << "2147483647.50";
    }
    void levelMeans() {
        QFETCH(qint64, sum);
        QFETCH(qint64, lines);
        QFETCH(QString, text);
        QCOMPARE(levelMeanText(sum, lines), text);
    }

    // Each case: a log (several files when it crosses midnight) and its rows.
    void smallLogs_data() {
        QTest::addColumn<QList<QStringList>>("files");
        QTest::addColumn<QStringList>("rows");

        // Builds one minute with the same two lists throughout. The mark of 12:01:00 still belongs
        // to it, as the closing line is 12:01:01, so a full minute here has 61 level lines and not
        // 60.
        auto oneMinute = [](const QString &prn, const QString &level) {
            TLogFixture f;
            f.prn = prn;
            f.level = level;
            f.bursts(12, 0, 0, 12, 1, 0).time(12, 1, 1); // 61 bursts, closed at 12:01:01
            return QList<QStringList>{f.lines};
        };
        // A row carries the time of the line that closed its minute, not that of the minute's
        // start.
        const QString at = QStringLiteral("2016-03-07T12:01:01,");

        // The zeros are empty channels and give no rows. PRN 5 comes before 12; sorted as text it
        // would come after.
        QTest::newRow("six entries with empty channels, PRNs in numeric order")
            << oneMinute("Sat PRN   : 12,05,00,00,00,00", "Sat level : 5,3,0,0,0,0")
            << QStringList{at + "5,61,61,0,3.00,3", at + "12,61,61,61,5.00,5"};
        QTest::newRow("eight entries")
            << oneMinute("Sat PRN   : 12,05,07,09,00,00,00,00", "Sat level : 5,3,6,2,0,0,0,0")
            << QStringList{at + "5,61,61,0,3.00,3", at + "7,61,61,61,6.00,6", at + "9,61,61,0,2.00,2",
                           at + "12,61,61,61,5.00,5"};
        // PRN 12 is on channels 1 and 3: its level 1 counts and the 9 does not, so its mean and
        // maximum are both 1.
        QTest::newRow("a PRN listed twice counts its first channel only")
            << oneMinute("Sat PRN   : 12,05,12,00,00,00", "Sat level : 1,3,9,0,0,0")
            << QStringList{at + "5,61,61,0,3.00,3", at + "12,61,61,0,1.00,1"};
        // Channels 7 and 8 have PRNs 15 and 17 but no level. They get no row at all, which differs
        // from a satellite listed with level 0.
        QTest::newRow("more PRNs than levels: the extra PRNs count nowhere")
            << oneMinute("Sat PRN   : 12,05,07,09,11,13,15,17", "Sat level : 5,3,6,2,4,7")
            << QStringList{at + "5,61,61,0,3.00,3",   at + "7,61,61,61,6.00,6",  at + "9,61,61,0,2.00,2",
                           at + "11,61,61,61,4.00,4", at + "12,61,61,61,5.00,5", at + "13,61,61,61,7.00,7"};
        QTest::newRow("more levels than PRNs: the extra levels count nowhere")
            << oneMinute("Sat PRN   : 12,05,07,00,00,00", "Sat level : 5,3,6,0,0,0,9,9")
            << QStringList{at + "5,61,61,0,3.00,3", at + "7,61,61,61,6.00,6", at + "12,61,61,61,5.00,5"};
        // "x5" and -3 are no PRNs, so channels 2 and 4 drop out, levels and all. "6x" is a bad
        // level of a good PRN: PRN 7 keeps its 61 lines with level 0 and is tracked in none of
        // them.
        QTest::newRow("a malformed PRN counts nowhere, a malformed level reads 0")
            << oneMinute("Sat PRN   : 12,x5,07,-3,00,00", "Sat level : 5,3,6x,9,0,0")
            << QStringList{at + "7,61,0,0,0.00,0", at + "12,61,61,61,5.00,5"};
        // "+05" is PRN 5 and takes the level of its own position, 2; the empty text after the last
        // comma adds no satellite.
        QTest::newRow("spaces, a sign and a trailing comma, by the comma rule")
            << oneMinute("Sat PRN   : 12 , +05,", "Sat level : 4, 2 ,")
            << QStringList{at + "5,61,61,0,2.00,2", at + "12,61,61,61,4.00,4"};
        QTest::newRow("no level line in the minute: no rows")
            << oneMinute("Sat PRN   : 12,05,00,00,00,00", QString()) << QStringList{};
        {
            // Level lines before any PRN line count nowhere; the later ones do.
            TLogFixture f;
            // An empty prn leaves the PRN line out of the bursts. The 30 bursts up to 12:00:29 are
            // lost for the rows, and those from 12:00:30 to 12:01:00 make 31 lines.
            f.prn.clear();
            f.bursts(12, 0, 0, 12, 0, 29);
            f.prn = QStringLiteral("Sat PRN   : 12,05,00,00,00,00");
            f.bursts(12, 0, 30, 12, 1, 0).time(12, 1, 1);
            QTest::newRow("level lines before any PRN line count nowhere")
                << QList<QStringList>{f.lines}
                << QStringList{at + "5,31,31,0,3.00,3", at + "12,31,31,31,5.00,5"};
        }
        {
            // Levels that change within a minute: 7 lines at 2 and one at 3 make 2.125.
            TLogFixture f;
            // A bare time line opens the minute, then come one burst at level 3 and the seven from
            // 12:00:54 to 12:01:00 at level 2: 17/8 = 2.125, listed as 2.13, with maximum 3 and
            // none good.
            f.prn = QStringLiteral("Sat PRN   : 07");
            f.time(12, 0, 0);
            f.level = QStringLiteral("Sat level : 3");
            f.burst(f.at(12, 0, 53));
            f.level = QStringLiteral("Sat level : 2");
            f.bursts(12, 0, 54, 12, 1, 0).time(12, 1, 1);
            QTest::newRow("a mean that ends in a half is rounded up")
                << QList<QStringList>{f.lines} << QStringList{at + "7,8,8,0,2.13,3"};
        }
        {
            // The PRN line of the day before stands for the first level lines after
            // midnight; the minutes go on across the date.
            TLogFixture day1(QDate(2016, 3, 7));
            // The first minute has 60 bursts of day 1 and the one at 00:00:00. The second has the
            // 60 from 00:00:01 to 00:01:00: PRNs 5 and 12 are in both lists, while 7 and 9 are in
            // the old list alone, which ends at 00:00:30 and gives them 30 lines.
            day1.bursts(23, 59, 0, 23, 59, 59);
            TLogFixture day2(QDate(2016, 3, 8));
            day2.prn.clear();
            day2.bursts(0, 0, 0, 0, 0, 30);
            day2.prn = QStringLiteral("Sat PRN   : 12,05,00,00,00,00");
            day2.bursts(0, 0, 31, 0, 1, 1);
            QTest::newRow("minutes across midnight")
                << QList<QStringList>{day1.lines, day2.lines}
                << QStringList{
                       "2016-03-08T00:00:01,5,61,61,0,3.00,3",  "2016-03-08T00:00:01,7,61,61,61,6.00,6",
                       "2016-03-08T00:00:01,9,61,61,61,4.00,4", "2016-03-08T00:00:01,12,61,61,61,5.00,5",
                       "2016-03-08T00:01:01,5,60,60,0,3.00,3",  "2016-03-08T00:01:01,7,30,30,30,6.00,6",
                       "2016-03-08T00:01:01,9,30,30,30,4.00,4", "2016-03-08T00:01:01,12,60,60,60,5.00,5"};
        }
        {
            // After a gap the next point sums the minute before the gap and the first
            // burst after it, as the six series do.
            TLogFixture f;
            // No line has second 01 after 12:02:00, so that minute stays open until 12:20:01. It
            // holds 60 lines at level 5 and the one of 12:20:00 at level 1: 301/61 = 4.93, with 60
            // good.
            f.prn = QStringLiteral("Sat PRN   : 12");
            f.level = QStringLiteral("Sat level : 5");
            f.bursts(12, 0, 0, 12, 2, 0);
            f.level = QStringLiteral("Sat level : 1");
            f.bursts(12, 20, 0, 12, 21, 1);
            QTest::newRow("a gap") << QList<QStringList>{f.lines}
                                   << QStringList{at + "12,61,61,61,5.00,5",
                                                  "2016-03-07T12:20:01,12,61,61,60,4.93,5",
                                                  "2016-03-07T12:21:01,12,60,60,0,1.00,1"};
        }
    }
    void smallLogs() {
        QFETCH(QList<QStringList>, files);
        QFETCH(QStringList, rows);
        QStringList paths;
        for (int i = 0; i < files.size(); ++i)
            paths.append(save(QStringLiteral("%1_%2.txt").arg(QTest::currentDataTag()).arg(i), files[i]));
        // Several paths are read as one period, so the PRN list and the open minute carry over
        // from one file to the next.
        const TSatelliteResult result = analyseSatellites(paths, QString());
        QCOMPARE(csvLines(result.rows), rows);

        QStringList all;
        for (const QStringList &f : files)
            all += f;
        // The hand-written rows check the reference too. This is what lets the generated day
        // further down rely on it.
        QCOMPARE(reference(all).rows, rows); // the reference reads the rules alike
    }

    // The command gathers its rows in runs spilled to temporary files: whatever the runs'
    // size and the order of the times, it lists them as the whole list in memory would.
    void rowsInRunsListAsTheWholeList_data() {
        // The logs differ in the order of their times, since runs made from rows in order can be
        // listed one after the other, while jumps back in time need a merge.
        QTest::addColumn<QStringList>("lines");
        auto minutes = [](TLogFixture &f, int hour, int from, int to) {
            for (int m = from; m <= to; ++m)
                f.bursts(hour, m, 0, hour, m, 59);
        };
        TLogFixture inOrder;
        minutes(inOrder, 12, 0, 20);
        QTest::newRow("in order") << inOrder.lines;
        TLogFixture jumping;
        // Hours 12 and 18 take turns, so the times go back nine times and even short runs overlap.
        for (int m = 0; m < 10; ++m) {
            minutes(jumping, 12, m, m);
            minutes(jumping, 18, m, m);
        }
        QTest::newRow("jumping back and forth") << jumping.lines;
        TLogFixture late;
        minutes(late, 12, 0, 12);
        // The earliest minutes come last, so the first rows of the output are among the last ones
        // made.
        minutes(late, 6, 0, 3);
        QTest::newRow("back once, late") << late.lines;
        // A closing line repeated: two minutes at one time, PRNs in the order made.
        TLogFixture repeated;
        repeated.prn = QStringLiteral("Sat PRN   : 12,05,07,09,00,00");
        minutes(repeated, 12, 0, 3);
        const QString others = QStringLiteral("Sat PRN   : 03,04,30,31,00,00");
        // 12:04:01 closes a minute twice, the second time with the PRNs 3, 4, 30 and 31. The rows
        // made first must stay first although 3 is below 5: sorting by time and PRN together would
        // mix the two minutes.
        repeated.time(12, 4, 0).time(12, 4, 1).add(others).add(repeated.level);
        repeated.time(12, 4, 0).add(others).add(repeated.level).time(12, 4, 1);
        minutes(repeated, 12, 5, 6);
        QTest::newRow("a minute's time repeated") << repeated.lines;
        // The repeated time and a jump back in one log, so rows of equal time must keep their
        // order even when the rest has to be sorted.
        TLogFixture both = repeated;
        minutes(both, 11, 0, 1);
        QTest::newRow("a time repeated, then back") << both.lines;
    }
    void rowsInRunsListAsTheWholeList() {
        QFETCH(QStringList, lines);
        const QString path = save(QStringLiteral("runs-%1.txt").arg(QTest::currentDataTag()), lines);
        const QByteArray whole = satellitesCsv(analyseSatellites({path}, QString()).rows);
        // Ensures that there are enough rows for the small run sizes to spill, so that the
        // comparison below means something.
        QVERIFY(whole.count('\n') > 20);
        // From a run for every row to runs of 1000, with 3 and 7 chosen so that a minute's rows
        // are also split between runs.
        for (qsizetype runRows : {1, 3, 7, 1000}) {
            TSatelliteRowRuns runs(runRows);
            analyseSatellites({path}, QString(), &runs);
            // Rows that fit into one run stay in memory, the case of exactly as many rows as the
            // run holds included; one more and something must have been spilled.
            QCOMPARE(runs.spilledRuns() > 0, runRows < runs.count());
            QCOMPARE(csvText([&](QIODevice &out) { writeSatellitesCsv(runs, out); }), whole);
        }
    }

    // No temporary folder to spill to: the rows stay in memory and are listed all the same.
    void rowsStayInMemoryWhenNoRunCanBeSpilled() {
        TLogFixture f;
        for (int m = 0; m < 8; ++m)
            f.bursts(12, m, 0, 12, m, 59);
        f.bursts(6, 0, 0, 6, 1, 59);
        const QString path = save(QStringLiteral("no-spill.txt"), f.lines);
        const QByteArray whole = satellitesCsv(analyseSatellites({path}, QString()).rows);
        // The folder is not created, so no temporary file can be opened in it. A run holds 3 rows,
        // and the jump back to hour 6 means the rows kept in memory still have to be put in order.
        TSatelliteRowRuns runs(3, FDir.filePath(QStringLiteral("no-such-folder")));
        analyseSatellites({path}, QString(), &runs);
        QCOMPARE(runs.spilledRuns(), 0);
        // With more rows than a run holds a spill was due, so the 0 above comes from the failure
        // to write and not from a short log.
        QVERIFY(runs.count() > 3);
        QCOMPARE(csvText([&](QIODevice &out) { writeSatellitesCsv(runs, out); }), whole);
    }

    // A day from the generator, with malformed lines, missing seconds and minute marks:
    // the rows agree with a plain reading of the lines, minute by minute, and the minutes
    // are those of the six series.
    void aGeneratedDayAgreesWithItsLevelLines() {
        RxGen::TGeneratorOptions options;
        options.start = QDateTime(QDate(2016, 3, 7), QTime(0, 0), Qt::UTC);
        options.durationSeconds = 86400;
        // A fixed seed keeps the day the same from run to run.
        options.seed = 22;
        options.malformedRate = 0.002;
        options.dropSecondRate = 0.002;
        options.dropMinuteMarkRate = 0.01;
        const std::string bytes = RxGen::generate(options);
        const QString path = FDir.filePath(QStringLiteral("2016-03-07_rx_data.txt"));
        {
            // The block closes the file, and so writes out its buffer, before the analysis opens
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.data(), qint64(bytes.size()));
        }
        const TSatelliteResult result = analyseSatellites({path}, QString());
        const TReference ref = reference(TestFiles::loadLines(path));
        // A day of a few rows would agree too easily; this makes sure that there is something to
        // compare.
        QVERIFY(result.rows.size() > 1000);
        QCOMPARE(csvLines(result.rows), ref.rows);

        // No PRN has more lines in a minute than the minute has level lines.
        QCOMPARE(result.minutes.size(), ref.levelLinesPerMinute.size());
        // Walks the rows once beside the minutes: the inner loop takes those that bear the current
        // minute's time and stops at the first that does not.
        qsizetype r = 0;
        for (qsizetype m = 0; m < result.minutes.size(); ++m) {
            for (; r < result.rows.size() && result.rows[r].time == result.minutes[m]; ++r) {
                QVERIFY(result.rows[r].lines <= ref.levelLinesPerMinute[m]);
                QVERIFY(result.rows[r].tracked <= result.rows[r].lines);
                QVERIFY(result.rows[r].good <= result.rows[r].tracked);
            }
        }
        // The walk has used up the rows. A row out of order, or with a time that is no minute
        // point, would have stopped it earlier.
        QCOMPARE(r, result.rows.size());

        // The minute points are the charts': each "Num good" point that is no baseline.
        const TAnalysisResult charts = analyseLogs({path}, QString());
        QList<qint64> chartMinutes;
        QList<TSeriesPoint> numGood = charts.series[SeriesNumGood];
        for (const TSeriesPoint &p : numGood) {
            // Chart times are days in a double. Multiplied by 86400 they come close to a whole
            // second, and rounding makes them comparable with the satellites' minutes.
            const qint64 s = qRound64(p.x * 86400.0);
            // A baseline shares its time with the value that follows it, so neighbours at the same
            // second count once.
            if (chartMinutes.isEmpty() || chartMinutes.last() != s)
                chartMinutes.append(s);
        }
        QCOMPARE(result.minutes, chartMinutes);
        QCOMPARE(result.lineCount, qint64(charts.lineCount));
        QVERIFY(!result.timeLines.gaps().isEmpty() || result.timeLines.validTimeLines > 80000);
    }

    // The satellite lists' entries come with their records whatever the chunk cuts, and
    // from a file with a byte-order mark too.
    void channelsSurviveEveryChunkCut() {
        RxGen::TGeneratorOptions options;
        options.start = QDateTime(QDate(2016, 3, 7), QTime(10, 0), Qt::UTC);
        options.durationSeconds = 600;
        options.malformedRate = 0.05;
        const std::string bytes = RxGen::generate(options);
        const QString plain = FDir.filePath(QStringLiteral("plain.txt"));
        const QString marked = FDir.filePath(QStringLiteral("marked.txt"));
        {
            QFile file(plain);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes.data(), qint64(bytes.size()));
            QFile utf16(marked);
            QVERIFY(utf16.open(QIODevice::WriteOnly));
            // Latin-1 turns each byte into one character, so both files hold the same text,
            // malformed bytes included.
            const QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
            // FF FE announces UTF-16 in little-endian order. The units written after it have two
            // bytes each, hence the doubled size.
            utf16.write("\xff\xfe", 2);
            utf16.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        }
        const QStringList want = csvLines(analyseSatellites({plain}, QString()).rows);
        QVERIFY(want.size() > 20);
        QCOMPARE(csvLines(analyseSatellites({marked}, QString()).rows), want);
        // A chunk of 7 is shorter than the 12 characters that name a list line, so the cuts fall
        // inside names, numbers and line ends; the larger sizes cut in fewer and other places.
        for (qint64 chunk : {qint64(7), qint64(100), qint64(4093)}) {
            TSatelliteAnalyser analyser;
            // The last argument asks for the channel lists, which the analyser needs beside the
            // records; theReportsPipelineKeepsNoChannels() shows the call without it.
            forEachParsedPiece(
                {plain}, [&](TParsedPiece &piece) { analyser.addPiece(piece.records, piece.channels); },
                chunk, true);
            QCOMPARE(csvLines(analyser.finish().rows), want);
        }
    }

    // --satellites reads the files as one period; a file that cannot be read leaves the
    // output empty, with the reason on standard error.
    void theSatellitesOption() {
        TLogFixture day1(QDate(2016, 3, 7));
        day1.bursts(23, 58, 50, 23, 59, 59);
        TLogFixture day2(QDate(2016, 3, 8));
        day2.bursts(0, 0, 0, 0, 1, 1);
        const QString first = save(QStringLiteral("2016-03-07_rx_data.txt"), day1.lines);
        const QString second = save(QStringLiteral("2016-03-08_rx_data.txt"), day2.lines);
        const QByteArray want = satellitesCsv(analyseSatellites({first, second}, QString()).rows);
        // One header and two minutes, closed at 00:00:01 and 00:01:01, with four satellites in
        // each: 9 lines. 23:59:01 closes nothing, since 23:59:00 is the first mark in the log.
        QCOMPARE(want.count('\n'), 1 + 2 * 4);

        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        // The files are given latest first and must still be read in the order of their days;
        // otherwise the minute across midnight would fall apart.
        QCOMPARE(runCommand({QStringLiteral("--satellites"), second, first}, out, err), 0);
        QCOMPARE(out.data(), want);
        QCOMPARE(err.data(), QByteArray());

        QBuffer out2, err2;
        out2.open(QIODevice::WriteOnly);
        err2.open(QIODevice::WriteOnly);
        const QString missing = FDir.filePath(QStringLiteral("2016-03-09_rx_data.txt"));
        // The readable file comes first, so rows written before the second file was tried would
        // show up in out2.
        QCOMPARE(runCommand({QStringLiteral("--satellites"), first, missing}, out2, err2), 1);
        QCOMPARE(out2.data(), QByteArray());
        QVERIFY2(err2.data().contains("2016-03-09_rx_data.txt"), err2.data());

        QBuffer out3, err3;
        out3.open(QIODevice::WriteOnly);
        err3.open(QIODevice::WriteOnly);
        QCOMPARE(runCommand({QStringLiteral("--satellites")}, out3, err3), 2);
        QVERIFY(err3.data().contains("--satellites needs at least one FILE"));

        // The real program, without a display.
        const QProcessEnvironment env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform);
        const TestPrograms::TRun satellites = TestPrograms::run(
            QStringLiteral(TESSMOOR_EXE), {QStringLiteral("--satellites"), first, second}, env);
        QCOMPARE(satellites.status, 0);
        QCOMPARE(satellites.out, want);
        const TestPrograms::TRun help =
            TestPrograms::run(QStringLiteral(TESSMOOR_EXE), {QStringLiteral("--help")}, env);
        QVERIFY(help.status >= 0);
        QVERIFY(help.out.contains("time,prn,lines,tracked,good,level_mean,level_max"));
    }

    // A line the satellites cannot take as written is counted by kind with its place, as the
    // charts count it, and left out: the rows stay those of the log without it. Standard
    // output stays the CSV alone; the warnings go to standard error in the charts' words.
    void brokenLinesAreCountedAsTheChartsCountThem_data() {
        // The kind is an index into the warnings of a result, which lets one test body serve every
        // row and check the other kinds for 0.
        QTest::addColumn<QString>("broken");
        QTest::addColumn<int>("file"); // of the two, the one that holds it
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("count"); // what the satellites count (the charts count 1)
        QTest::newRow("unreadable time") << QStringLiteral("UTC Time  : 1x:00:30 07/03/16") << 0
                                         << int(TReadWarning::UnreadableTime) << qint64(1);
        QTest::newRow("invalid date") << QStringLiteral("UTC Time  : 12:00:30 31/02/16") << 1
                                      << int(TReadWarning::InvalidDate) << qint64(1);
        QTest::newRow("year cut short") << QStringLiteral("UTC Time  : 12:00:30 07/03/1") << 0
                                        << int(TReadWarning::MisshapenTime) << qint64(1);
        // One character more than the longest line that is read whole, so it is the shortest line
        // that has to be cut.
        QTest::newRow("cut line") << QString(TextReader::LongestLine + 1, u'x') << 1
                                  << int(TReadWarning::CutLine) << qint64(1);
        // No PDOP is read for the satellites: nothing to say of one.
        QTest::newRow("unreadable PDOP")
            << QStringLiteral("PDOP      : 3.") << 0 << int(TReadWarning::UnreadablePdop) << qint64(0);
    }
    void brokenLinesAreCountedAsTheChartsCountThem() {
        QFETCH(QString, broken);
        QFETCH(int, file);
        QFETCH(int, kind);
        QFETCH(qint64, count);
        TLogFixture day1(QDate(2016, 3, 7)), day2(QDate(2016, 3, 8));
        day1.bursts(12, 0, 0, 12, 2, 5);
        day2.bursts(12, 0, 0, 12, 2, 5);
        const QStringList names{QStringLiteral("2016-03-07_rx_data.txt"),
                                QStringLiteral("2016-03-08_rx_data.txt")};
        const QString clean1 = save(QStringLiteral("clean-") + names[0], day1.lines);
        const QString clean2 = save(QStringLiteral("clean-") + names[1], day2.lines);
        const TSatelliteResult clean = analyseSatellites({clean1, clean2}, QString());
        constexpr int At = 150; // after the bursts of 12:00:00 to 12:00:29, five lines each
        (file == 0 ? day1 : day2).lines.insert(At, broken);
        const QString path1 = save(names[0], day1.lines);
        const QString path2 = save(names[1], day2.lines);

        // Given in reverse on purpose: the place that is reported must follow the order of the
        // days, not that of the arguments.
        const TSatelliteResult r = analyseSatellites({path2, path1}, QString());
        const TReadWarning &w = r.warnings[kind];
        QCOMPARE(w.count, count);
        for (int other = 0; other < TReadWarning::KindCount; ++other)
            if (other != kind)
                QCOMPARE(r.warnings[other].count, 0);
        QCOMPARE(csvLines(r.rows), csvLines(clean.rows));
        QCOMPARE(r.minutes, clean.minutes);
        // A line that is left out of the rows is still a line of the log, so the count goes up by
        // one.
        QCOMPARE(r.lineCount, clean.lineCount + 1);
        // The same place as the charts give it.
        const TAnalysisResult charts = analyseLogs({path1, path2}, QString(), QLocale::c());
        // The charts count every one of these lines, the unreadable PDOP included, for which the
        // satellites count 0; hence the condition on count below.
        QCOMPARE(charts.warnings[kind].count, 1);
        if (count > 0) {
            QCOMPARE(QFileInfo(w.firstFile).fileName(), names[file]);
            QCOMPARE(w.firstLine, qint64(At + 1));
            QCOMPARE(w.firstLine, charts.warnings[kind].firstLine);
            QCOMPARE(w.firstFile, charts.warnings[kind].firstFile);
        }

        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        QCOMPARE(runCommand({QStringLiteral("--satellites"), path1, path2}, out, err), 0);
        QCOMPARE(out.data(), satellitesCsv(clean.rows));
        // Bad time lines are those the charts leave out of their coverage.
        QCOMPARE(badTimeLines(r.warnings), badTimeLines(charts.warnings));
        QByteArray want;
        const QString noise = readWarningNoise(r.warnings).details;
        // Splitting an empty text gives one empty item, which would ask for a bare "Tessmoor: "
        // line. The empty list stands in for it, so without warnings nothing is expected.
        for (const QString &text : noise.isEmpty() ? QStringList() : noise.split(u'\n'))
            want += "Tessmoor: " + text.toUtf8() + '\n';
        // Compared as a whole, so that one unexpected message on standard error fails the test
        // too.
        QCOMPARE(err.data(), want);
        if (count > 0)
            QVERIFY2(err.data().contains(
                         QStringLiteral("(the first: line %1 of %2)").arg(At + 1).arg(names[file]).toUtf8()),
                     err.data());
    }

    // A time line that noise has cut or padded counts nowhere: `--satellites` gives the rows,
    // minutes and gaps of the same day without it (a cut year once dated a minute 0020, a
    // blank in the hour made a gap of ten hours).
    void noisyTimeLinesLeaveTheSatellitesAsTheDayWithoutThem_data() { NoisyTimeLines::addRows(); }
    void noisyTimeLinesLeaveTheSatellitesAsTheDayWithoutThem() {
        QFETCH(QString, clean);
        QFETCH(QString, noisy);
        const NoisyTimeLines::TDays days = NoisyTimeLines::days(clean, noisy);
        QVERIFY(!days.noisy.isEmpty());
        // Both logs bear the same file name in folders of their own, so a difference between the
        // runs can come from the lines alone.
        const QString noisyPath = save(QStringLiteral("noisy/2016-03-08_rx_data.txt"), days.noisy);
        const QString referencePath =
            save(QStringLiteral("reference/2016-03-08_rx_data.txt"), days.reference);

        QBuffer out, err, referenceOut, referenceErr;
        for (QBuffer *b : {&out, &err, &referenceOut, &referenceErr})
            b->open(QIODevice::WriteOnly);
        QCOMPARE(runCommand({QStringLiteral("--satellites"), noisyPath}, out, err), 0);
        QCOMPARE(runCommand({QStringLiteral("--satellites"), referencePath}, referenceOut, referenceErr), 0);
        QCOMPARE(out.data(), referenceOut.data());
        // The reference has no bad line, so the two outputs agree on standard output but not here:
        // the line left out has to be mentioned.
        QVERIFY2(err.data().startsWith("Tessmoor: 1 bad time line (cut short or garbled on the serial line)"),
                 err.data());

        const TSatelliteResult r = analyseSatellites({noisyPath}, QString());
        const TSatelliteResult reference = analyseSatellites({referencePath}, QString());
        QCOMPARE(r.minutes, reference.minutes);
        QCOMPARE(r.timeLines.gaps(), reference.timeLines.gaps());
        // Makes the comparison of the gaps count: two empty lists would also be equal.
        QCOMPARE(reference.timeLines.gaps().size(), 1);
        QCOMPARE(r.timeLines.loggedMinutes, reference.timeLines.loggedMinutes);
        QCOMPARE(badTimeLines(r.warnings), 1);
        // The charts leave out the same line.
        QCOMPARE(analyseLogs({noisyPath}, QString()).timeLines.gaps(), r.timeLines.gaps());
        // Where midMinute() holds, losing the line moves no minute point, so the minutes must also
        // equal those of the log with that line in good order.
        if (NoisyTimeLines::midMinute(clean)) {
            const QString whole =
                save(QStringLiteral("whole/2016-03-08_rx_data.txt"), NoisyTimeLines::gappedDay2());
            QCOMPARE(r.minutes, analyseSatellites({whole}, QString()).minutes);
        }
    }

    void theReportsPipelineKeepsNoChannels() {
        TLogFixture f;
        f.bursts(12, 0, 0, 12, 1, 1);
        const QString path = save(QStringLiteral("nochannels.txt"), f.lines);
        bool any = false;
        // The call leaves out the last two arguments, and by default no channels are gathered. The
        // flag stays set once a piece has brought some, whichever piece that was.
        forEachParsedPiece({path}, [&](TParsedPiece &piece) { any = any || !piece.channels.empty(); });
        QVERIFY(!any);
    }
};

QTEST_GUILESS_MAIN(TestSatelliteMinutes)
#include "tst_SatelliteMinutes.moc"
