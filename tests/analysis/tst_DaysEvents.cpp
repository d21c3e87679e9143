// `Tessmoor --days` and `Tessmoor --events` through the real executable: day logs with
// gaps at the start, in the middle and at the end, a control-mode day, a file without a
// time line, and losses of fix just under and just over a minute.
#include "LogFixture.h"
#include "ProgramRun.h"
#include "TextFile.h"
#include "TextFiles.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

namespace {

// A day log written by hand: a burst every 30 s unless told otherwise, its time line and
// the PDOP, PRN and fix lines (no level line), times given as "HH:mm:ss".
class TDayLog : public TLogFixture {
public:
    explicit TDayLog(QDate date = QDate(2016, 3, 7)) : TLogFixture(date) { level.clear(); }

    TDayLog &bursts(const QString &from, const QString &to, int step = 30) {
        TLogFixture::bursts(timeOf(from), timeOf(to), step);
        return *this;
    }
    TDayLog &add(const QString &line) {
        TLogFixture::add(line);
        return *this;
    }

private:
    QDateTime timeOf(const QString &hhmmss) const {
        const QTime t = QTime::fromString(hhmmss, u"HH:mm:ss");
        return at(t.hour(), t.minute(), t.second());
    }
};

using TestPrograms::TRun;

TRun runTessmoor(const QStringList &arguments, const QString &workingFolder) {
    QProcessEnvironment env = TestPrograms::environment(TestPrograms::TDisplay::None);
    env.insert("LC_ALL", "C.UTF-8");
    return TestPrograms::run(QStringLiteral(TESSMOOR_EXE), arguments, env, workingFolder, 20000);
}

const QByteArray DaysHeader =
    "file,date,lines,fix_none,fix_2d,fix_3d,control_inactive,control_coarse,control_fine,"
    "pdop_average,seeking_percent,logged_minutes,longest_gap_minutes,bad_time_lines,cut_lines,"
    "unreadable_time_lines,invalid_dates,unreadable_pdop,short_silences,short_silence_minutes,"
    "misshapen_time_lines\n";

} // namespace

class TestDaysEvents : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

    // Lines per burst with the default pdop, prn and fix lines.
    static qint64 bursts(const QString &from, const QString &to, int step = 30) {
        return QTime::fromString(from, u"HH:mm:ss").secsTo(QTime::fromString(to, u"HH:mm:ss")) / step + 1;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void daysGiveOneRowPerFile_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("row"); // after the file name

        const qint64 start = bursts("00:20:00", "23:59:30");
        QTest::newRow("a gap at the start")
            << TDayLog().bursts("00:20:00", "23:59:30").lines
            << QByteArray("2016-03-07," + QByteArray::number(4 * start) + ",0,0," +
                          QByteArray::number(start) + ",0,0," + QByteArray::number(start) +
                          ",3.00,0,1420,20,0,0,0,0,0,0,0,0");

        TDayLog middle;
        middle.bursts("00:00:00", "10:00:00").bursts("13:00:30", "23:59:30");
        const qint64 m = bursts("00:00:00", "10:00:00") + bursts("13:00:30", "23:59:30");
        QTest::newRow("a gap in the middle")
            << middle.lines
            << QByteArray("2016-03-07," + QByteArray::number(4 * m) + ",0,0," + QByteArray::number(m) +
                          ",0,0," + QByteArray::number(m) + ",3.00,0,1261,180,0,0,0,0,0,0,0,0");

        const qint64 end = bursts("00:00:00", "21:59:30");
        QTest::newRow("a gap at the end")
            << TDayLog().bursts("00:00:00", "21:59:30").lines
            << QByteArray("2016-03-07," + QByteArray::number(4 * end) + ",0,0," + QByteArray::number(end) +
                          ",0,0," + QByteArray::number(end) + ",3.00,0,1320,120,0,0,0,0,0,0,0,0");

        // Control mode: the "Control" count goes to control_fine, and control_coarse stays 0
        // even where a line says "Coarse". Eight-entry lists make a seeking share of 50 %.
        TDayLog control;
        control.pdop = QStringLiteral("PDOP; sats:  4, 07");
        control.fix = QStringLiteral("Fix, Mode : 3D , Control");
        control.bursts("00:00:00", "11:59:30");
        control.prn = QStringLiteral("Sat PRN   : 12,05,07,09,00,00,00,00");
        control.fix = QStringLiteral("Fix, Mode : 2D , Coarse");
        control.bursts("12:00:00", "23:59:30");
        QTest::newRow("a control-mode day")
            << control.lines
            << QByteArray("2016-03-07,11520,0,1440,1440,0,0,1440,4.00,50,1440,0,0,0,0,0,0,0,0,0");

        QTest::newRow("a file without a time line")
            << QStringList{"PDOP      :  2", "Fix, Mode : No Fix , Inactive", "Sat PRN   : 12,05,07,09,00,00"}
            << QByteArray(",3,1,0,0,1,0,0,2.00,0,0,,0,0,0,0,0,0,0,0");

        QTest::newRow("an empty file") << QStringList{} << QByteArray(",0,0,0,0,0,0,0,,,0,,0,0,0,0,0,0,0,0");

        // A time line with an impossible date is no valid time line.
        QTest::newRow("only a malformed date")
            << QStringList{"UTC Time  : 12:00:00 31/02/16", "Fix, Mode : 3D , Fine"}
            << QByteArray(",2,0,0,1,0,0,1,,,0,,1,0,0,1,0,0,0,0");
    }
    void daysGiveOneRowPerFile() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, row);
        const QString name = QStringLiteral("2016-03-07_rx_data.txt");
        QTemporaryDir dir;
        TestFiles::saveLines(dir.filePath(name), lines);
        const TRun run = runTessmoor({"--days", dir.filePath(name)}, dir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, DaysHeader + name.toUtf8() + ',' + row + '\n');
    }

    void daysListFilesInNameOrderEachAlone() {
        QTemporaryDir dir;
        // The later day holds a gap; the earlier one, named last, must not inherit it.
        TestFiles::saveLines(dir.filePath("2016-03-08_rx_data.txt"),
                             TDayLog(QDate(2016, 3, 8)).bursts("00:00:00", "01:00:00", 60).lines);
        TestFiles::saveLines(dir.filePath("2016-03-07_rx_data.txt"),
                             TDayLog().bursts("00:00:00", "23:59:00", 60).lines);
        // Both named alike (relative to the working folder): the order is that of the names as
        // given, and an absolute name sorts by its folder ("/tmp/..." before "2016-...", but
        // "C:/..." after it).
        const TRun run =
            runTessmoor({"--days", "2016-03-08_rx_data.txt", "2016-03-07_rx_data.txt"}, dir.path());
        QCOMPARE(run.status, 0);
        const QList<QByteArray> rows = run.out.split('\n');
        QCOMPARE(rows.size(), 4); // header, two rows, nothing after the last line feed
        QVERIFY2(rows[1].startsWith("2016-03-07_rx_data.txt,2016-03-07,5760,"), rows[1].constData());
        QVERIFY2(rows[1].endsWith(",1440,1,0,0,0,0,0,0,0,0"),
                 rows[1].constData()); // a minute between time lines

        QVERIFY2(rows[2].startsWith("2016-03-08_rx_data.txt,2016-03-08,244,"), rows[2].constData());
        QVERIFY2(rows[2].endsWith(",61,1380,0,0,0,0,0,0,0,0"), rows[2].constData()); // 01:00:00 to 24:00
    }

    void timeLinesNotAsTheReceiverWritesThemAreBadAndFakeNoGap_data() {
        // One such line in a day logged every 30 s: it must neither move the day, nor leave
        // a gap (a cut year reads as the year 20, a blank-padded hour hours back), only count.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<int>("bad");
        // unreadable_time_lines,invalid_dates,unreadable_pdop: a cut year still reads (as the
        // year 20), a blank-padded field too; a time or a date that does not read is said.
        QTest::addColumn<QByteArray>("warnings");
        const struct {
            const char *name, *line, *warnings;
        } bad[] = {
            {"cut after the month", "UTC Time  : 22:46:40 10/12", "0,0,0"},
            {"cut after the separator", "UTC Time  : 22:46:40 10/12/", "0,0,0"},
            {"cut in the year", "UTC Time  : 22:46:40 10/12/1", "0,0,0"},
            {"cut at the seconds", "UTC Time  : 22:46:4", "0,1,0"},
            {"blank-padded hour", "UTC Time  :  0:53:23 07/03/16", "0,0,0"},
            {"blank-padded day", "UTC Time  : 12:53:23  7/03/16", "0,0,0"},
            {"blank-padded month", "UTC Time  : 12:53:23 07/ 3/16", "0,0,0"},
            {"blank-padded minute", "UTC Time  : 12: 9:30 07/03/16", "0,0,0"},
            {"blank-padded second", "UTC Time  : 12:53: 3 07/03/16", "0,0,0"},
            {"letter in the year", "UTC Time  : 12:53:23 07/03/1x", "0,1,0"},
            {"a date that does not exist", "UTC Time  : 12:53:23 30/02/16", "0,1,0"},
            {"hour 24", "UTC Time  : 24:00:00 07/03/16", "1,0,0"},
        };
        for (const auto &b : bad) {
            QTest::addRow("%s", b.name)
                << QString::fromLatin1(b.line) << false << 1 << QByteArray(b.warnings);
            QTest::addRow("%s, first line", b.name)
                << QString::fromLatin1(b.line) << true << 1 << QByteArray(b.warnings);
        }
        QTest::newRow("valid") << "UTC Time  : 12:00:10 07/03/16" << false << 0 << QByteArray("0,0,0");
        QTest::newRow("valid, other separators, text after")
            << "UTC Time  : 12:00:10 07.03.16 #~" << false << 0 << QByteArray("0,0,0");
    }
    void timeLinesNotAsTheReceiverWritesThemAreBadAndFakeNoGap() {
        QFETCH(QString, line);
        QFETCH(bool, atStart);
        QFETCH(int, bad);
        QFETCH(QByteArray, warnings);
        TDayLog log;
        log.bursts("00:00:00", "23:59:30");
        const qint64 n = bursts("00:00:00", "23:59:30");
        log.lines.insert(atStart ? 0 : log.lines.indexOf("UTC Time  : 12:00:00 07/03/16") + 4, line);
        QTemporaryDir dir;
        const QString name = QStringLiteral("2016-03-07_rx_data.txt");
        TestFiles::saveLines(dir.filePath(name), log.lines);

        const TRun days = runTessmoor({"--days", name}, dir.path());
        QCOMPARE(days.status, 0);
        QCOMPARE(days.err, QByteArray());
        const QByteArray count = QByteArray::number(n);
        // Each bad time line is of one kind: what neither fails to read nor has an invalid
        // date is misshapen.
        const QList<QByteArray> kinds = warnings.split(',');
        const int misshapen = bad - kinds[0].toInt() - kinds[1].toInt();
        QCOMPARE(days.out, DaysHeader + name.toUtf8() + ",2016-03-07," + QByteArray::number(4 * n + 1) +
                               ",0,0," + count + ",0,0," + count + ",3.00,0,1440,0," +
                               QByteArray::number(bad) + ",0," + warnings + ",0,0," +
                               QByteArray::number(misshapen) + "\n");

        const TRun events = runTessmoor({"--events", name}, dir.path());
        QCOMPARE(events.status, 0);
        QCOMPARE(events.out, QByteArray("kind,start,end,minutes\n"));
    }

    // Every output gives one account of the same file: each bad time line of one kind, the
    // kinds adding up to the bad time lines, the same counts in --days' columns as on the other
    // modes' standard error (the satellites read no PDOP).
    void everyOutputCountsTheSameLinesOnce() {
        TDayLog log;
        log.bursts("00:00:00", "01:00:00");
        const struct {
            const char *line;
            int copies;
        } noise[] = {{"UTC Time  : 1x:00:00 07/03/16", 2},
                     {"UTC Time  : 00:20:00 31/02/16", 3},
                     {"UTC Time  :  0:30:00 07/03/16", 4},
                     {"PDOP      : 3.", 1}};
        int at = 10;
        for (const auto &n : noise)
            for (int i = 0; i < n.copies; ++i, at += 37)
                log.lines.insert(at, QString::fromLatin1(n.line));
        QTemporaryDir dir;
        const QString name = QStringLiteral("2016-03-07_rx_data.txt");
        TestFiles::saveLines(dir.filePath(name), log.lines);

        const TRun days = runTessmoor({"--days", name}, dir.path());
        QCOMPARE(days.status, 0);
        const QList<QByteArray> fields = days.out.split('\n').value(1).split(',');
        QCOMPARE(fields.size(), 21);
        QCOMPARE(fields[13], QByteArray("9")); // bad_time_lines
        QCOMPARE(fields[15] + ',' + fields[16] + ',' + fields[20], QByteArray("2,3,4"));
        QCOMPARE(fields[17], QByteArray("1")); // unreadable_pdop

        const QByteArray together =
            "Tessmoor: 9 bad time lines (cut short or garbled on the serial line): left out "
            "of the coverage, the gaps, the events and the satellites' minutes; 2 with no "
            "readable time of day, 3 with no valid date, 4 not written with two digits in "
            "every field.\n";
        for (const char *mode : {"--report", "--csv", "--events", "--satellites", "--minutes"}) {
            const TRun run = runTessmoor({mode, name}, dir.path());
            QCOMPARE(run.status, 0);
            QVERIFY2(run.err.startsWith(together), run.err.constData());
            for (const char *each : {"Tessmoor: 2 time lines with no readable time of day",
                                     "Tessmoor: 3 time lines with no valid date",
                                     "Tessmoor: 4 time lines not written as hh:nn:ss dd/mm/yy"})
                QVERIFY2(run.err.contains(each), run.err.constData());
            QCOMPARE(run.err.contains("Tessmoor: 1 PDOP line with no readable value"),
                     QByteArray(mode) != "--satellites");
            QCOMPARE(run.err.count('\n'), QByteArray(mode) != "--satellites" ? 5 : 4);
        }
    }

    void aRealHoleInANoisyLogIsExactlyTheGapReported() {
        // Two days as a noisy serial line gives them, with two hours cut out of the second:
        // that hole is the only gap, and the noise is counted, not taken for silence.
        QTemporaryDir dir;
        QProcess rxgen;
        rxgen.start(QStringLiteral(RXGEN_EXE),
                    {"--start", "2016-03-07T00:00:00", "--duration", "2d", "--days-dir", dir.path(), "--seed",
                     "18", "--malformed", "0.0005", "--drop-seconds", "0.002"});
        QVERIFY(rxgen.waitForFinished(60000));
        QCOMPARE(rxgen.exitCode(), 0);

        // The time lines as the receiver writes them: six two-digit fields (a reference
        // reading of its own, apart from the program's).
        static const QRegularExpression valid(
            QStringLiteral(R"(^UTC Time  : (\d\d).(\d\d).(\d\d).(\d\d).(\d\d).(\d\d))"));
        auto secondsOf = [](const QRegularExpressionMatch &m) {
            return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
        };
        const QString second = dir.filePath("2016-03-08_rx_data.txt");
        QStringList lines = TestFiles::loadLines(second);
        qsizetype from = -1, to = -1;
        QString before, after;
        for (qsizetype i = 0; i < lines.size() && to < 0; ++i) {
            const QRegularExpressionMatch m = valid.match(lines[i]);
            if (!m.hasMatch())
                continue;
            if (from < 0 && secondsOf(m) >= 10 * 3600)
                from = i;
            else if (from < 0)
                before = QStringLiteral("%1:%2:%3").arg(m.captured(1), m.captured(2), m.captured(3));
            if (from >= 0 && secondsOf(m) >= 12 * 3600) {
                to = i;
                after = QStringLiteral("%1:%2:%3").arg(m.captured(1), m.captured(2), m.captured(3));
            }
        }
        QVERIFY(from > 0 && to > from);
        lines.remove(from, to - from);
        TestFiles::saveLines(second, lines);
        const QTime start = QTime::fromString(before, u"HH:mm:ss");
        const QTime end = QTime::fromString(after, u"HH:mm:ss");

        const TRun events =
            runTessmoor({"--events", "2016-03-07_rx_data.txt", "2016-03-08_rx_data.txt"}, dir.path());
        QCOMPARE(events.status, 0);
        QByteArray gaps;
        for (const QByteArray &row : events.out.split('\n'))
            if (row.startsWith("gap,"))
                gaps += row + '\n';
        QCOMPARE(gaps, QStringLiteral("gap,2016-03-08T%1,2016-03-08T%2,%3\n")
                           .arg(before, after)
                           .arg(start.secsTo(end) / 60)
                           .toUtf8());

        // Each day: every minute logged but the hole's, no longer silence than the hole, and
        // the bad time lines counted as the reference reading finds them.
        const TRun days =
            runTessmoor({"--days", "2016-03-07_rx_data.txt", "2016-03-08_rx_data.txt"}, dir.path());
        QCOMPARE(days.status, 0);
        const QList<QByteArray> rows = days.out.split('\n');
        QCOMPARE(rows.size(), 4);
        for (int day = 0; day < 2; ++day) {
            const QString path = dir.filePath(day == 0 ? "2016-03-07_rx_data.txt" : "2016-03-08_rx_data.txt");
            qint64 badLines = 0;
            for (const QString &line : TestFiles::loadLines(path))
                badLines += line.startsWith(QStringLiteral("UTC Time  : ")) && !valid.match(line).hasMatch();
            QVERIFY(badLines > 0); // the noise did reach time lines
            const QList<QByteArray> fields = rows[day + 1].split(',');
            QCOMPARE(fields.size(), 21);
            QCOMPARE(fields[11], day == 0 ? QByteArray("1440") : QByteArray("1320"));
            QCOMPARE(fields[12], day == 0 ? QByteArray("0") : QByteArray::number(start.secsTo(end) / 60));
            QCOMPARE(fields[13], QByteArray::number(badLines));
            QCOMPARE(fields[14], QByteArray("0"));
            // Each bad time line is of one kind: its time or date does not read, or it is misshapen.
            QCOMPARE(fields[15].toLongLong() + fields[16].toLongLong() + fields[20].toLongLong(), badLines);
        }
    }

    void events_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("rows");

        QTest::newRow("a gap at the start is no event")
            << TDayLog().bursts("00:20:00", "23:59:30").lines << QByteArray();

        TDayLog middle;
        middle.bursts("00:00:00", "10:00:00").bursts("13:00:30", "23:59:30");
        QTest::newRow("a gap in the middle")
            << middle.lines << QByteArray("gap,2016-03-07T10:00:00,2016-03-07T13:00:30,180\n");

        TDayLog eight;
        eight.bursts("10:00:00", "10:00:00").bursts("10:08:00", "10:08:00").bursts("10:16:01", "10:16:01");
        QTest::newRow("8 minutes apart is no gap but a silence, 8 minutes and a second is a gap")
            << eight.lines
            << QByteArray("silence,2016-03-07T10:00:00,2016-03-07T10:08:00,8\n"
                          "gap,2016-03-07T10:08:00,2016-03-07T10:16:01,8\n");

        // A silence is a minute or more without a time line: 60 s between two lines is none.
        TDayLog silences;
        silences.bursts("10:00:00", "10:00:00").bursts("10:01:00", "10:01:00").bursts("10:02:01", "10:02:01");
        silences.bursts("10:02:02", "10:05:00", 1).bursts("10:08:00", "10:08:00", 1);
        QTest::newRow("a minute between time lines is no silence, 61 s and 3 minutes are")
            << silences.lines
            << QByteArray("silence,2016-03-07T10:01:00,2016-03-07T10:02:01,1\n"
                          "silence,2016-03-07T10:05:00,2016-03-07T10:08:00,3\n");

        QTest::newRow("a gap at the end is no event")
            << TDayLog().bursts("00:00:00", "21:59:30").lines << QByteArray();

        for (int lost : {59, 61}) {
            TDayLog log;
            log.bursts("12:00:00", "12:00:59", 1);
            log.fix = QStringLiteral("Fix, Mode : 2D , Fine");
            const QString back = QTime(12, 1, 0).addSecs(lost).toString(u"HH:mm:ss");
            log.bursts("12:01:00", QTime(12, 1, 0).addSecs(lost - 1).toString(u"HH:mm:ss"), 1);
            log.fix = QStringLiteral("Fix, Mode : 3D , Fine");
            log.bursts(back, "12:05:00", 1);
            QTest::addRow("3D fix lost for %d s", lost)
                << log.lines
                << (lost < 60 ? QByteArray()
                              : QByteArray("no-3d,2016-03-07T12:01:00,2016-03-07T12:02:01,1\n"));
        }

        // Fix and lock lost together, to the end of the log: start and end the same, so the
        // kinds keep their order.
        TDayLog both;
        both.bursts("12:00:00", "12:00:10", 1);
        both.fix = QStringLiteral("Fix, Mode : No Fix , Coarse");
        both.bursts("12:00:11", "12:03:00", 1);
        QTest::newRow("lost together until the last time line")
            << both.lines
            << QByteArray("no-3d,2016-03-07T12:00:11,2016-03-07T12:03:00,2\n"
                          "not-fine,2016-03-07T12:00:11,2016-03-07T12:03:00,2\n");

        TDayLog control;
        control.pdop = QStringLiteral("PDOP; sats:  4, 07");
        control.fix = QStringLiteral("Fix, Mode : 3D , Control");
        control.bursts("00:00:00", "02:00:00");
        QTest::newRow("control counts as fine") << control.lines << QByteArray();

        // Fix-and-mode lines before the first valid time line are ignored.
        QStringList early{"Fix, Mode : 2D , Inactive", "Fix, Mode : 2D , Inactive",
                          "UTC Time  : 12:00:00 07/03/16"};
        early += TDayLog().bursts("12:00:01", "12:05:00", 1).lines;
        QTest::newRow("fix lines before the first time line") << early << QByteArray();

        QTest::newRow("no time line")
            << QStringList{"Fix, Mode : 2D , Inactive", "PDOP      :  2"} << QByteArray();
    }
    void events() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, rows);
        QTemporaryDir dir;
        TestFiles::saveLines(dir.filePath("2016-03-07_rx_data.txt"), lines);
        const TRun run = runTessmoor({"--events", "2016-03-07_rx_data.txt"}, dir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, "kind,start,end,minutes\n" + rows);
    }

    // The logged and longest-gap columns: each minute counts once however often the time comes
    // back to it, and the longest silence runs from 00:00 of the date to 24:00.
    void daysCountEachMinuteOnceAndSilencesFromMidnightToMidnight_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("tail"); // logged_minutes,longest_gap_minutes (no bad or cut lines)

        QTest::newRow("silent three hours before the first time line and two after the last")
            << TDayLog().bursts("03:00:00", "22:00:00", 60).lines << QByteArray("1141,180");

        // The last time line in reading order ends the day's log: 12:00:40 to 24:00 is 719 minutes.
        TDayLog back;
        back.bursts("12:00:00", "12:01:50", 10).bursts("12:00:20", "12:00:40", 10);
        QTest::newRow("a minute seen again after the time went back") << back.lines << QByteArray("2,720");

        TDayLog twice;
        twice.bursts("12:00:00", "12:01:00", 60).bursts("12:00:30", "12:02:30", 60);
        QTest::newRow("two minutes each seen twice") << twice.lines << QByteArray("3,720");
    }
    void daysCountEachMinuteOnceAndSilencesFromMidnightToMidnight() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, tail);
        QTemporaryDir dir;
        TestFiles::saveLines(dir.filePath("2016-03-07_rx_data.txt"), lines);
        const TRun run = runTessmoor({"--days", "2016-03-07_rx_data.txt"}, dir.path());
        QCOMPARE(run.status, 0);
        const QList<QByteArray> rows = run.out.split('\n');
        QCOMPARE(rows.size(), 3); // header, the row, nothing after the last line feed
        QVERIFY2(rows[1].startsWith("2016-03-07_rx_data.txt,2016-03-07,"), rows[1].constData());
        QVERIFY2(rows[1].endsWith("," + tail + ",0,0,0,0,0,0,0,0"), rows[1].constData());
    }

    // A loss of 3D fix or of fine lock is an event from a whole minute on.
    void lossesOfAboutAMinute_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("rows");
        const struct {
            const char *kind;
            const char *bad;
        } losses[] = {{"no-3d", "Fix, Mode : 2D , Fine"}, {"not-fine", "Fix, Mode : 3D , Coarse"}};
        for (const auto &loss : losses) {
            for (int lost : {59, 60, 61}) {
                TDayLog log;
                log.bursts("12:00:00", "12:00:59", 1);
                log.fix = QString::fromLatin1(loss.bad);
                const QTime back = QTime(12, 1, 0).addSecs(lost);
                log.bursts("12:01:00", back.addSecs(-1).toString(u"HH:mm:ss"), 1);
                log.fix = QStringLiteral("Fix, Mode : 3D , Fine");
                log.bursts(back.toString(u"HH:mm:ss"), "12:05:00", 1);
                QTest::addRow("%s for %d s", loss.kind, lost)
                    << log.lines
                    << (lost < 60 ? QByteArray()
                                  : QByteArray(loss.kind) + ",2016-03-07T12:01:00,2016-03-07T" +
                                        back.toString(u"HH:mm:ss").toLatin1() + ",1\n");
            }
        }
    }
    void lossesOfAboutAMinute() { events(); }

    void eventsOfSeveralDaysAreOnePeriodAcrossMidnight() {
        QTemporaryDir dir;
        TDayLog first;
        first.bursts("23:00:00", "23:50:00");
        TDayLog second(QDate(2016, 3, 8));
        second.fix = QStringLiteral("Fix, Mode : 2D , Fine");
        second.bursts("00:00:00", "00:10:00");
        TestFiles::saveLines(dir.filePath("2016-03-08_rx_data.txt"), second.lines);
        TestFiles::saveLines(dir.filePath("2016-03-07_rx_data.txt"), first.lines);
        const TRun run =
            runTessmoor({"--events", "2016-03-08_rx_data.txt", "2016-03-07_rx_data.txt"}, dir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("kind,start,end,minutes\n"
                                     "gap,2016-03-07T23:50:00,2016-03-08T00:00:00,10\n"
                                     "no-3d,2016-03-08T00:00:00,2016-03-08T00:10:00,10\n"));
    }

    // A time line whose year the serial line cut to one digit reads as the year 201 and closes
    // its minute (12:01) there, where no chart shows it: the minute table lists only the log's
    // days (12:04 is closed by no second-01 line).
    void aYearCutShortPutsNoMinuteOutsideTheLog() {
        QTemporaryDir dir;
        TDayLog log;
        log.bursts("12:00:00", "12:02:00", 1);
        log.add(QStringLiteral("UTC Time  : 12:02:01 07/03/1"));
        log.bursts("12:02:02", "12:05:00", 1);
        TestFiles::saveLines(dir.filePath("2016-03-07_rx_data.txt"), log.lines);
        const TRun run = runTessmoor({"--minutes", "2016-03-07_rx_data.txt"}, dir.path());
        QCOMPARE(run.status, 0);
        QList<QByteArray> minutes;
        for (const QByteArray &row : run.out.trimmed().split('\n').mid(1))
            minutes.append(row.left(19));
        QCOMPARE(minutes,
                 (QList<QByteArray>{"2016-03-07T12:00:00", "2016-03-07T12:02:00", "2016-03-07T12:03:00"}));
    }

    void aFileThatCannotBeReadPrintsNothing_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("days") << "--days";
        QTest::newRow("events") << "--events";
    }
    void aFileThatCannotBeReadPrintsNothing() {
        QFETCH(QString, option);
        QTemporaryDir dir;
        TestFiles::saveLines(dir.filePath("2016-03-07_rx_data.txt"),
                             TDayLog().bursts("00:00:00", "00:10:00").lines);
        const TRun run =
            runTessmoor({option, "2016-03-07_rx_data.txt", "2016-03-09_rx_data.txt"}, dir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("2016-03-09_rx_data.txt"), run.err.constData());
    }

    void aPipeIsRefusedInsteadOfWaitedOn_data() {
        QTest::addColumn<QString>("option");
        for (const char *option : {"--report", "--csv", "--days", "--events"})
            QTest::newRow(option) << option;
    }
    void aPipeIsRefusedInsteadOfWaitedOn() {
#ifdef Q_OS_UNIX
        QFETCH(QString, option);
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
        QCOMPARE(QProcess::execute("mkfifo", {QString::fromLocal8Bit(fifo)}), 0);
        const TRun run = runTessmoor({option, "fifo"}, dir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("not a regular file"), run.err.constData());
#else
        QSKIP("named pipes are a Unix matter");
#endif
    }
};

QTEST_GUILESS_MAIN(TestDaysEvents)
#include "tst_DaysEvents.moc"
