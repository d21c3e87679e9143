// The receiver output generator: line vocabulary, burst order, seeds, defects, files and
// the command line of the real program.
#include "CommandLine.h"
#include "DayCount.h"
#include "Errors.h"
#include "FileBytes.h"
#include "OutputFiles.h"
#include "ReceiverLines.h"
#include "ReceiverOutput.h"
#include "TextFile.h"
#include "TextFiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace RxGen;
using ReceiverLines::LineKind;

// Checks the text that generate() makes, second by second, and the rxgen program built on it. Most
// tests fill a TGeneratorOptions, generate in process and cut the bytes into lines with linesOf.
// With nothing dropped a second is a burst of seven lines, so line i belongs to second i / 7 and i
// % 7 is its place in the burst; the tests that drop lines or seconds go by labels and the
// generator's own statistics instead. The last tests start the real program as a child process and
// compare its file, exit code and messages. No state passes from one test to another.
Q_DECLARE_METATYPE(RxGen::TChannels)

namespace {

// Fields not set here keep the defaults of TGeneratorOptions, so a test states just what it
// varies. The fixed default seed makes each run repeatable, which the tests with numeric bounds
// rely on.
TGeneratorOptions optionsFrom(const QString &start, qint64 seconds, quint64 seed = 7) {
    TGeneratorOptions o;
    o.start = QDateTime::fromString(start, Qt::ISODate);
    // Text without an offset is read as local time. setTimeZone keeps the clock reading and
    // changes the zone, so 10:00 stays 10:00 UTC on any machine; a conversion would shift it by
    // the machine's own offset.
    o.start.setTimeZone(QTimeZone::utc());
    o.durationSeconds = seconds;
    o.seed = seed;
    return o;
}

// Decodes and splits by the same rules as the programs' readers. The final CR LF ends the last
// line and adds no empty one, so one generated second gives 7 lines, not 8.
QStringList linesOf(const std::string &bytes) {
    return TestFiles::splitLines(TextFile::fromAnsi(QByteArrayView(bytes.data(), qsizetype(bytes.size()))));
}

// The line carries a two-digit year, placed in the 2000s: 16 becomes 2016. A month or day that is
// not a number reads as 0, which makes the date and so the whole result invalid; callers can test
// for that with isValid.
QDateTime timeOf(QStringView line) {
    const ReceiverLines::TimeFields f = ReceiverLines::timeFields(line);
    const QDate date(2000 + f.year.toInt(), f.month.toInt(), f.day.toInt());
    const QTime time(f.hour.toInt(), f.minute.toInt(), f.second.toInt());
    return QDateTime(date, time, QTimeZone::utc());
}

// The exact layouts the generator promises; anything else is a malformed line.
bool isSoundLine(const QString &line, bool controlMode) {
    // Shared tail of the two position layouts: it has no ^ because a label goes in front, but it
    // does carry the closing $. In "Alt +-?" the plus repeats the space before it, so a padded
    // height passes, with or without a minus sign.
    static const QString posn = QStringLiteral(
        "Lat \\d\\d \\d\\d\\.\\d{4} [NS], Lon \\d{3} \\d\\d\\.\\d{4} [EW], Alt +-?\\d+\\.\\d m$");
    // Static, so the patterns are built once and not for each of the many thousands of lines. The
    // two list patterns take six entries or eight; the optional group adds two at once, so a list
    // of seven is unsound.
    static const QList<QRegularExpression> common = {
        QRegularExpression(QStringLiteral("^UTC Time  : \\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d\\d$")),
        QRegularExpression(QStringLiteral("^Position  : ") + posn),
        QRegularExpression(QStringLiteral("^Sat PRN   : \\d\\d(,\\d\\d){5}(,\\d\\d,\\d\\d)?$")),
        QRegularExpression(QStringLiteral("^Sat level : \\d(,\\d){5}(,\\d,\\d)?$")),
        QRegularExpression(QStringLiteral("^Avg\\. Posn\\.: ") + posn),
    };
    // The value fills two columns, padded with a space: " 2" or "12". A bare "2" does not match.
    static const QRegularExpression pdop(QStringLiteral("^PDOP      : [ \\d]\\d$"));
    static const QRegularExpression pdopSats(QStringLiteral("^PDOP; sats: [ \\d]\\d ; \\d$"));
    static const QRegularExpression fixMode(
        QStringLiteral("^Fix, Mode : (No Fix|2D|3D) , (Inactive|Coarse|Fine)$"));
    // In control mode the word Control stands where a position receiver says Coarse or Fine;
    // Inactive and the three fix states are common to both.
    static const QRegularExpression fixControl(
        QStringLiteral("^Fix, Mode : (No Fix|2D|3D) , (Inactive|Control)$"));
    for (const QRegularExpression &re : common)
        if (re.match(line).hasMatch())
            return true;
    // The mode picks one layout of each pair, so a well-formed line of the other mode counts as
    // unsound too: a plain PDOP line fails when controlMode is true.
    return (controlMode ? pdopSats : pdop).match(line).hasMatch() ||
           (controlMode ? fixControl : fixMode).match(line).hasMatch();
}

} // namespace

// Qt Test runs these slots in the order declared and calls a slot ending in _data first to fill
// the table for the test of the same name. Both names of a pair must change together, or QFETCH
// finds no data.
class TestRxGen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyLineIsRecognisedByBothRules_data();
    void everyLineIsRecognisedByBothRules();
    void everyLineEndsWithCrLf();
    void burstsStartWithTheTimeLineOneSecondApart_data();
    void burstsStartWithTheTimeLineOneSecondApart();
    void theSameSeedGivesTheSameBytes();
    void anotherSeedGivesDifferentBytes();
    void aDayShowsEveryFixModeAndListLength_data();
    void aDayShowsEveryFixModeAndListLength();
    void droppedSecondsLeaveGapsBetweenBursts();
    void droppedMinuteMarksLoseOnlyTheTimeLineOfSecondZero();
    void malformedLinesAreTheOnlyUnsoundLines();
    void captureFileHoldsTheGeneratedBytes();
    void dayLogsAreCutAtUtcMidnight();
    void durationsTakeUnits_data();
    void durationsTakeUnits();
    void optionsMayJoinTheirValueWithEquals();
    void badArgumentsExitWithCodeTwoAndAMessage_data();
    void badArgumentsExitWithCodeTwoAndAMessage();
    void theProgramWritesWhatTheLibraryGenerates();
    void anUnwritableOutputExitsWithCodeOne();
    void aSiderealSkyRepeatsAndAWeakenedSatelliteReadsZero();
};

// Each second after the first sidereal day is the one a sidereal day before, but for its
// time line; a weakened PRN's level reads 0 in its span only, and nothing else changes.
void TestRxGen::aSiderealSkyRepeatsAndAWeakenedSatelliteReadsZero() {
    // The run must outlast one sidereal day, about 86164 s, for a second to have a counterpart to
    // be compared with; 86764 leaves about ten minutes of such seconds. An output has to be named
    // for the arguments to be complete, but the test calls generate itself and nothing is written
    // there.
    const QStringList common = {QStringLiteral("--start=2016-03-07T00:00:00"),
                                QStringLiteral("--duration=86764"), QStringLiteral("--out=-"),
                                QStringLiteral("--sidereal"), QStringLiteral("--seed=5")};
    const TGeneratorOptions plainOptions = parseCommandLine(common).options;
    QVERIFY(plainOptions.sidereal);
    const QStringList plain = linesOf(generate(plainOptions));
    QCOMPARE(plain.size(), 7 * 86764);
    auto burst = [](const QStringList &lines, qint64 second) { return lines.mid(second * 7 + 1, 6); };
    for (qint64 k = SiderealDaySeconds; k < 86764; ++k)
        QCOMPARE(burst(plain, k), burst(plain, k - SiderealDaySeconds));

    // A satellite tracked at 23:57:00 (second 86220), weakened for a minute, and one
    // tracked at 00:05:00 the next day, weakened from then on.
    auto trackedAt = [&](qint64 second) {
        // Entry 2 of the shortened burst is the satellite list, after position and PDOP, and its
        // label is 12 characters wide. The first channel is taken; an unused one reads "00" and
        // gives 0, which the check below turns into a failure.
        return burst(plain, second)[2].mid(12).split(u',').value(0).toInt();
    };
    const int first = trackedAt(86220), second = trackedAt(86700);
    QVERIFY(first > 0 && second > 0);
    // The first weakening has a length, one minute; the second has none and so lasts to the end of
    // the run. Both go through the command line's parser, which tests the syntax along with the
    // effect.
    const TGeneratorOptions weakenedOptions =
        parseCommandLine(
            common + QStringList{QStringLiteral("--weaken=%1@2016-03-07T23:57:00/1m,%2@2016-03-08T00:05:00")
                                     .arg(first)
                                     .arg(second)})
            .options;
    QCOMPARE(weakenedOptions.weakenings.size(), 2);
    const QStringList weakened = linesOf(generate(weakenedOptions));
    QCOMPARE(weakened.size(), plain.size());
    int changed = 0;
    // The runs are compared line by line, which works because weakening neither adds nor removes
    // lines. A line that is equal needs no look: the satellite may have been at level 0 already.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (weakened[i] == plain[i])
            continue;
        ++changed;
        const qint64 k = i / 7;
        // Which satellite may differ in this second. The minute is half open: 86279 still belongs
        // to the first PRN, 86280 to none, so a change there gives -1 and fails the next check.
        const int prn = k >= 86220 && k < 86280 ? first : k >= 86700 ? second : -1;
        QVERIFY2(prn > 0 && plain[i].startsWith(u"Sat level : "), qPrintable(weakened[i]));
        // The list of PRNs is the line just before the levels, and column c means the same
        // satellite in both. The check above has made sure that this is a level line, so there is
        // a line before it.
        const QStringList prns = plain[i - 1].mid(12).split(u',');
        QStringList levels = plain[i].mid(12).split(u',');
        for (qsizetype c = 0; c < prns.size(); ++c)
            if (prns[c].toInt() == prn)
                levels[c] = QStringLiteral("0");
        // The expected line is rebuilt from the plain one with that satellite's level set to 0, so
        // a change in another column fails as well.
        QCOMPARE(weakened[i], QStringLiteral("Sat level : ") + levels.join(u','));
    }
    // Without this the test would pass if the weakenings were ignored and both runs came out the
    // same.
    QVERIFY(changed > 0);
}

void TestRxGen::everyLineIsRecognisedByBothRules_data() {
    QTest::addColumn<TChannels>("channels");
    QTest::addColumn<bool>("controlMode");
    QTest::newRow("six channels") << TChannels::Six << false;
    QTest::newRow("eight channels") << TChannels::Eight << false;
    QTest::newRow("mixed channels") << TChannels::Mixed << false;
    QTest::newRow("control mode") << TChannels::Mixed << true;
}

void TestRxGen::everyLineIsRecognisedByBothRules() {
    QFETCH(TChannels, channels);
    QFETCH(bool, controlMode);
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 7200, 3);
    o.channels = channels;
    o.controlMode = controlMode;
    const QStringList lines = linesOf(generate(o));
    QCOMPARE(lines.size(), 7 * 7200);

    const LineKind pdopKind = controlMode ? LineKind::PdopSats : LineKind::Pdop;
    // The order of a burst, indexed by i % 7. The third place depends on the mode, because a
    // control-mode receiver writes PDOP and satellite count in one line.
    const LineKind order[] = {LineKind::Time,     LineKind::Position, pdopKind,         LineKind::SatPrn,
                              LineKind::SatLevel, LineKind::FixMode,  LineKind::AvgPosn};
    static const QRegularExpression pdopValue(QStringLiteral("^( \\d|\\d\\d)$"));
    // Kept outside the loop because a level line is checked against the satellite list of the line
    // before it.
    QStringList prns;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const LineKind kind = order[i % 7];
        QVERIFY2(isSoundLine(line, controlMode), qPrintable(line));
        QCOMPARE(ReceiverLines::monitorLineKind(line), kind);
        // The two rules differ on purpose: the monitor's knows all seven kinds, while the analysis
        // rule has to answer None for both position lines.
        const bool analysisReads = kind != LineKind::Position && kind != LineKind::AvgPosn;
        QCOMPARE(ReceiverLines::analysisLineKind(line), analysisReads ? kind : LineKind::None);

        switch (kind) {
        case LineKind::Time:
            QVERIFY2(timeOf(line).isValid(), qPrintable(line));
            break;
        case LineKind::Pdop:
        case LineKind::PdopSats:
            // Both PDOP labels are 12 characters wide, so the value stands in the same two columns
            // in either mode.
            QVERIFY2(pdopValue.match(line.mid(12, 2)).hasMatch(), qPrintable(line));
            break;
        case LineKind::SatPrn: {
            prns = ReceiverLines::splitCommaList(QStringView(line).mid(12));
            if (channels == TChannels::Six)
                QCOMPARE(prns.size(), 6);
            else if (channels == TChannels::Eight)
                QCOMPARE(prns.size(), 8);
            else
                QVERIFY(prns.size() == 6 || prns.size() == 8);
            QSet<int> inUse;
            for (const QString &prn : prns) {
                QCOMPARE(prn.size(), 2);
                // "00" marks a channel without a satellite. It may occur several times in a list,
                // so it is passed over before the range and duplicate checks.
                if (prn == u"00")
                    continue;
                QVERIFY2(prn.toInt() >= 1 && prn.toInt() <= 32, qPrintable(line));
                QVERIFY2(!inUse.contains(prn.toInt()), qPrintable(line));
                inUse.insert(prn.toInt());
            }
            break;
        }
        case LineKind::SatLevel: {
            const QStringList levels = ReceiverLines::splitCommaList(QStringView(line).mid(12));
            QCOMPARE(levels.size(), prns.size());
            for (qsizetype c = 0; c < levels.size(); ++c) {
                bool ok = false;
                const int level = levels[c].toInt(&ok);
                QVERIFY(ok && level >= 0 && level <= 9);
                // A channel without a satellite has no signal: where the list says "00" the level
                // in the same column must be 0.
                if (prns[c] == u"00")
                    QCOMPARE(level, 0);
            }
            break;
        }
        default:
            break;
        }
    }
}

void TestRxGen::everyLineEndsWithCrLf() {
    const std::string bytes = generate(optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 600));
    // Counts occurrences, moving on one character after each. Equal counts of the pair, of CR and
    // of LF show that neither character stands alone: with one stray LF the last count would be
    // 4201 instead of 4200.
    const auto count = [&](const char *s) {
        qsizetype n = 0;
        for (size_t at = bytes.find(s); at != std::string::npos; at = bytes.find(s, at + 1))
            ++n;
        return n;
    };
    QCOMPARE(count("\r\n"), 7 * 600);
    QCOMPARE(count("\r"), 7 * 600);
    QCOMPARE(count("\n"), 7 * 600);
    QVERIFY(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    // Apart from the line ends only printable ASCII may occur, so the text reads the same in
    // whatever ANSI code page it is decoded.
    for (unsigned char c : bytes)
        QVERIFY(c == '\r' || c == '\n' || (c >= 32 && c < 127));
}

void TestRxGen::burstsStartWithTheTimeLineOneSecondApart_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("seconds");
    QTest::newRow("an hour") << QStringLiteral("2016-03-07T10:00:00") << 3600;
    // 180 seconds from 23:58:30 end at 00:01:29 on 1 January, so the year changes within the run
    // and three minute marks are passed.
    QTest::newRow("across midnight at the end of a year") << QStringLiteral("2016-12-31T23:58:30") << 180;
    // 2016 is a leap year: the run has to go on to 29 February, ending at 00:00:09, and not to 1
    // March.
    QTest::newRow("into a leap day") << QStringLiteral("2016-02-28T23:59:50") << 20;
    QTest::newRow("a single second") << QStringLiteral("2000-01-01T00:00:00") << 1;
}

void TestRxGen::burstsStartWithTheTimeLineOneSecondApart() {
    QFETCH(QString, start);
    QFETCH(int, seconds);
    const TGeneratorOptions o = optionsFrom(start, seconds);
    const QStringList lines = linesOf(generate(o));
    QCOMPARE(lines.size(), 7 * seconds);
    // The expected time is counted up independently of the output. It is in UTC, so no change to
    // or from summer time can disturb the steps of one second.
    QDateTime expected = o.start;
    for (qsizetype i = 0; i < lines.size(); i += 7) {
        QVERIFY2(lines[i].startsWith(ReceiverLines::LabelTime), qPrintable(lines[i]));
        QCOMPARE(timeOf(lines[i]), expected);
        // The minute mark appears in the time line of second 00 only.
        QCOMPARE(lines[i].contains(ReceiverLines::MinuteMark), expected.time().second() == 0);
        // The other six lines of the burst must not be time lines, or a reader would take one
        // second for two.
        for (qsizetype j = i + 1; j < i + 7; ++j)
            QCOMPARE(ReceiverLines::monitorLineKind(lines[j]) == LineKind::Time, false);
        expected = expected.addSecs(1);
    }
}

void TestRxGen::theSameSeedGivesTheSameBytes() {
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 3600, 42);
    // The defects are switched on as well, so that their random draws are covered by the promise
    // of equal bytes, not just the receiver's own.
    o.dropSecondRate = 0.01;
    o.dropMinuteMarkRate = 0.2;
    o.malformedRate = 0.01;
    const std::string first = generate(o);
    QVERIFY(!first.empty());
    QVERIFY(first == generate(o));
}

void TestRxGen::anotherSeedGivesDifferentBytes() {
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 3600, 42);
    const std::string first = generate(o);
    o.seed = 43;
    const std::string second = generate(o);
    QVERIFY(first != second);
    // Not merely shifted: the receiver's own lines differ.
    QVERIFY(linesOf(first)[1] != linesOf(second)[1]);
}

void TestRxGen::aDayShowsEveryFixModeAndListLength_data() {
    QTest::addColumn<bool>("controlMode");
    QTest::addColumn<QStringList>("modes");
    QTest::newRow("position receiver")
        << false << QStringList{QStringLiteral("Inactive"), QStringLiteral("Coarse"), QStringLiteral("Fine")};
    QTest::newRow("control-mode receiver")
        << true << QStringList{QStringLiteral("Inactive"), QStringLiteral("Control")};
}

void TestRxGen::aDayShowsEveryFixModeAndListLength() {
    QFETCH(bool, controlMode);
    QFETCH(QStringList, modes);
    // A full day, because the rare states need time to occur. The bounds further down hold for
    // this seed and length; a change in how the generator draws its random numbers can move the
    // counts.
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T00:00:00"), 86400, 1);
    o.controlMode = controlMode;
    const QStringList lines = linesOf(generate(o));
    QMap<QString, int> fixes, modesSeen;
    QMap<int, int> listLengths;
    QSet<QString> pdops;
    int levelChanges = 0, fixChanges = 0;
    QString lastLevels, lastFix;
    for (const QString &line : lines) {
        switch (ReceiverLines::monitorLineKind(line)) {
        case LineKind::FixMode: {
            const QStringList parts = line.mid(12).split(QStringLiteral(" , "));
            QCOMPARE(parts.size(), 2);
            ++fixes[parts[0]];
            ++modesSeen[parts[1]];
            // Adds 1 when the state differs from the one before. The empty start value keeps the
            // first line from counting: 3D, 3D, 2D is one change.
            fixChanges += !lastFix.isEmpty() && parts[0] != lastFix;
            lastFix = parts[0];
            break;
        }
        case LineKind::SatPrn:
            ++listLengths[int(ReceiverLines::splitCommaList(QStringView(line).mid(12)).size())];
            break;
        case LineKind::SatLevel:
            levelChanges += !lastLevels.isEmpty() && line != lastLevels;
            lastLevels = line;
            break;
        case LineKind::Pdop:
        case LineKind::PdopSats:
            pdops.insert(line.mid(12, 2));
            break;
        default:
            break;
        }
    }
    // Sets are compared as a whole, so a state that did not occur fails the test just as an
    // unexpected one does.
    QCOMPARE(QSet<QString>(fixes.keyBegin(), fixes.keyEnd()),
             (QSet<QString>{QStringLiteral("No Fix"), QStringLiteral("2D"), QStringLiteral("3D")}));
    QCOMPARE(QSet<QString>(modesSeen.keyBegin(), modesSeen.keyEnd()),
             QSet<QString>(modes.begin(), modes.end()));
    // A timing receiver spends most of its day with a 3D fix, and changes now and then.
    QVERIFY(fixes.value(QStringLiteral("3D")) > 86400 / 2);
    // The upper bound matters as much as the lower: a fix that flickered every few seconds would
    // still show all states but would not look like a receiver.
    QVERIFY(fixChanges >= 10 && fixChanges < 5000);
    QVERIFY(levelChanges > 1000);
    // QMap gives its keys in ascending order, so the list can be compared directly. Both lengths
    // are expected with the channel option left at its default.
    QCOMPARE(listLengths.keys(), (QList<int>{6, 8}));
    // No PDOP (0), ordinary values and values of 11 or more all occur.
    QVERIFY(pdops.contains(QStringLiteral(" 0")));
    QVERIFY(pdops.contains(QStringLiteral(" 2")));
    QVERIFY(std::any_of(pdops.begin(), pdops.end(), [](const QString &p) { return p.toInt() >= 11; }));
}

void TestRxGen::droppedSecondsLeaveGapsBetweenBursts() {
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 3600);
    o.dropSecondRate = 0.05;
    TGeneratorStats stats;
    const QStringList lines = linesOf(generate(o, &stats));
    // 5 % of 3600 seconds is about 180. The bounds are wide enough for chance but rule out a rate
    // that is ignored or applied to lines instead of seconds.
    QVERIFY(stats.droppedSeconds > 50 && stats.droppedSeconds < 400);
    // A dropped second takes its whole burst with it, so the remaining lines are still a multiple
    // of seven and the loop below may step by seven.
    QCOMPARE(lines.size(), 7 * (3600 - stats.droppedSeconds));
    qint64 missing = 0;
    // Starts one second before the run so that a gap at the very beginning counts: from 09:59:59
    // to a first line at 10:00:02 are 3 seconds, so 2 are missing.
    QDateTime previous = o.start.addSecs(-1);
    for (qsizetype i = 0; i < lines.size(); i += 7) {
        QVERIFY(lines[i].startsWith(ReceiverLines::LabelTime));
        const QDateTime t = timeOf(lines[i]);
        QVERIFY(t > previous);
        missing += previous.secsTo(t) - 1;
        previous = t;
    }
    // The gap at the end, measured to the first second after the run: if the last line says
    // 10:59:57, 11:00:00 is 3 seconds on and 2 were lost.
    missing += previous.secsTo(o.start.addSecs(3600)) - 1;
    QCOMPARE(missing, stats.droppedSeconds);
}

void TestRxGen::droppedMinuteMarksLoseOnlyTheTimeLineOfSecondZero() {
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 3600);
    o.dropMinuteMarkRate = 0.5;
    TGeneratorStats stats;
    const QStringList lines = linesOf(generate(o, &stats));
    // The hour starts on a full minute and so has 60 minute marks, of which a rate of 0.5 drops
    // about 30.
    QVERIFY(stats.droppedMinuteMarks > 10 && stats.droppedMinuteMarks < 50);
    // One line goes for each dropped mark and the rest of its burst stays. Bursts are then six or
    // seven lines long, so the lines are counted by label here and not by position.
    QCOMPARE(lines.size(), 7 * 3600 - stats.droppedMinuteMarks);
    int timeLines = 0, minuteMarks = 0, positions = 0;
    for (const QString &line : lines) {
        if (line.startsWith(ReceiverLines::LabelTime)) {
            ++timeLines;
            minuteMarks += line.contains(ReceiverLines::MinuteMark);
        }
        positions += line.startsWith(ReceiverLines::LabelPosition);
    }
    QCOMPARE(positions, 3600);
    QCOMPARE(timeLines, 3600 - stats.droppedMinuteMarks);
    QCOMPARE(minuteMarks, 60 - stats.droppedMinuteMarks);
}

void TestRxGen::malformedLinesAreTheOnlyUnsoundLines() {
    TGeneratorOptions clean = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 3600);
    TGeneratorOptions damaged = clean;
    damaged.malformedRate = 0.02;
    TGeneratorStats stats;
    // Both runs have the same seed and differ in the rate alone, which makes the undamaged run the
    // line-by-line reference for the damaged one.
    const QStringList good = linesOf(generate(clean));
    const std::string bytes = generate(damaged, &stats);
    // An empty malformed line would vanish from a split that drops a final terminator only,
    // so count lines by their CR LF.
    QCOMPARE(stats.lines, 7 * 3600);
    // 2 % of 25200 lines is about 504.
    QVERIFY(stats.malformedLines > 250 && stats.malformedLines < 800);
    QStringList lines;
    size_t from = 0;
    // The search goes on from just behind the last CR LF, since the body moves from before the
    // loop's step is evaluated. Two terminators in a row give at equal to from and thus an empty
    // line, which is kept.
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", from)) {
        lines.append(QString::fromLatin1(bytes.data() + from, qsizetype(at - from)));
        from = at + 2;
    }
    QCOMPARE(lines.size(), good.size());
    qint64 unsound = 0, changed = 0;
    bool lowerCaseSeen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        unsound += !isSoundLine(lines[i], false);
        // Comparing by index is possible because a defect spoils a line in place and does not add
        // or remove one, as the equal sizes above confirm.
        changed += lines[i] != good[i];
        lowerCaseSeen |= lines[i].startsWith(u"sat ") || lines[i].startsWith(u"utc ");
    }
    // Defects draw on their own random stream: the receiver's story is the same.
    QCOMPARE(changed, stats.malformedLines);
    // Together with the count above: a defect that left a line sound, or left it unchanged, would
    // make one of the two numbers fall short.
    QCOMPARE(unsound, stats.malformedLines);
    QVERIFY(lowerCaseSeen);
}

void TestRxGen::captureFileHoldsTheGeneratedBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T10:00:00"), 900);
    const QString path = dir.filePath(QStringLiteral("VELKORTX90L5B.txt"));
    // Read back as raw bytes, so a changed line end or code page in the file would show. The
    // statistics must report the size that is really on disk.
    const TGeneratorStats stats = writeCapture(o, path);
    const std::string expected = generate(o);
    const QByteArray written = fileBytes(path);
    QCOMPARE(written, QByteArray::fromStdString(expected));
    QCOMPARE(stats.bytes, written.size());
}

void TestRxGen::dayLogsAreCutAtUtcMidnight() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    // An older file of the same name is replaced, not appended to.
    const QString firstName = QDir(folder).filePath(QStringLiteral("2016-12-31_rx_data.txt"));
    {
        // The inner block ends before the generator runs, which closes the file and puts the stale
        // line on disk.
        QFile old(firstName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale line\r\n");
    }
    // 10 seconds of the old year, one full day and 10 seconds of 2 January: 10 + 86400 + 10 =
    // 86420, hence three files.
    const TGeneratorOptions o = optionsFrom(QStringLiteral("2016-12-31T23:59:50"), 86400 + 20);
    QStringList files;
    writeDayLogs(o, folder, &files);
    QCOMPARE(files.size(), 3);
    const QDate firstDay(2016, 12, 31);
    QByteArray joined;
    for (int d = 0; d < 3; ++d) {
        const QDate day = firstDay.addDays(d);
        QCOMPARE(files[d], QDir(folder).filePath(DayCount::dayLogName(DayCount::fromDate(day))));
        const QByteArray bytes = fileBytes(files[d]);
        joined += bytes;
        const QStringList lines = TestFiles::splitLines(TextFile::fromAnsi(bytes));
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.first().startsWith(ReceiverLines::LabelTime));
        // Every time line in a day log carries that day's date.
        for (const QString &line : lines)
            if (line.startsWith(ReceiverLines::LabelTime))
                QCOMPARE(timeOf(line).date(), day);
        if (d == 1) {
            QCOMPARE(lines.size(), 7 * 86400);
            QCOMPARE(timeOf(lines.first()).time(), QTime(0, 0, 0));
            // The last burst begins seven lines before the end, so this is the time line of the
            // day's last second.
            QCOMPARE(timeOf(lines[lines.size() - 7]).time(), QTime(23, 59, 59));
        }
    }
    QCOMPARE(QFileInfo(files[0]).fileName(), QStringLiteral("2016-12-31_rx_data.txt"));
    QCOMPARE(QFileInfo(files[2]).fileName(), QStringLiteral("2017-01-02_rx_data.txt"));
    // The day logs together hold exactly the capture of the same run.
    QCOMPARE(joined, QByteArray::fromStdString(generate(o)));
}

void TestRxGen::durationsTakeUnits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("plain seconds") << QStringLiteral("45") << qint64(45);
    QTest::newRow("seconds") << QStringLiteral("30s") << qint64(30);
    QTest::newRow("minutes") << QStringLiteral("90m") << qint64(5400);
    QTest::newRow("hours") << QStringLiteral("2h") << qint64(7200);
    QTest::newRow("a day") << QStringLiteral("1d") << qint64(86400);
    // 366 days is also the longest duration the program accepts; 367 is among the refused
    // arguments below.
    QTest::newRow("a leap year") << QStringLiteral("366d") << qint64(366 * 86400);
}

void TestRxGen::durationsTakeUnits() {
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(parseDuration(text), seconds);
}

void TestRxGen::optionsMayJoinTheirValueWithEquals() {
    // Covers the joined form of options with a value, plus a flag without one. The start may end
    // in Z, and naming a folder for day logs leaves the capture file name empty.
    const TCommandLine c = parseCommandLine(
        {QStringLiteral("--start=2016-03-07T23:30:00Z"), QStringLiteral("--duration=2h"),
         QStringLiteral("--days-dir=logs"), QStringLiteral("--seed=9"), QStringLiteral("--channels=8"),
         QStringLiteral("--control-mode"), QStringLiteral("--malformed=0.5")});
    QCOMPARE(c.options.start, QDateTime(QDate(2016, 3, 7), QTime(23, 30), QTimeZone::utc()));
    QCOMPARE(c.options.durationSeconds, qint64(7200));
    QCOMPARE(c.daysDir, QStringLiteral("logs"));
    QVERIFY(c.outFile.isEmpty());
    QCOMPARE(c.options.seed, quint64(9));
    QCOMPARE(c.options.channels, TChannels::Eight);
    QVERIFY(c.options.controlMode);
    QCOMPARE(c.options.malformedRate, 0.5);
}

// Apart from the first row, each takes otherwise usable arguments and spoils one thing, so the
// message can be tied to that fault. The second column is a part of the message, not the whole of
// it.
void TestRxGen::badArgumentsExitWithCodeTwoAndAMessage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString start = QStringLiteral("--start=2016-03-07T00:00:00");
    const QString duration = QStringLiteral("--duration=10");
    const QString out = QStringLiteral("--out=x.txt");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("--start is required");
    QTest::newRow("no duration") << QStringList{start, out} << QStringLiteral("--duration is required");
    QTest::newRow("no output") << QStringList{start, duration}
                               << QStringLiteral("either --out FILE or --days-dir");
    QTest::newRow("both outputs") << QStringList{start, duration, out, QStringLiteral("--days-dir=d")}
                                  << QStringLiteral("either --out FILE or --days-dir");
    QTest::newRow("unknown option") << QStringList{start, duration, out, QStringLiteral("--fast")}
                                    << QStringLiteral("unknown option \"--fast\"");
    QTest::newRow("stray argument") << QStringList{start, duration, out, QStringLiteral("extra")}
                                    << QStringLiteral("unexpected argument \"extra\"");
    // The option stands last so that nothing follows it that could be taken for its value.
    QTest::newRow("missing value") << QStringList{duration, out, QStringLiteral("--start")}
                                   << QStringLiteral("--start needs a value");
    QTest::newRow("start without time") << QStringList{QStringLiteral("--start=2016-03-07"), duration, out}
                                        << QStringLiteral("--start needs a UTC time");
    // 2015 is not a leap year, so the text has the right form but names no real day.
    QTest::newRow("impossible date") << QStringList{QStringLiteral("--start=2015-02-29T00:00:00"), duration,
                                                    out}
                                     << QStringLiteral("--start needs a UTC time");
    QTest::newRow("hour 24") << QStringList{QStringLiteral("--start=2016-03-07T24:00:00"), duration, out}
                             << QStringLiteral("--start needs a UTC time");
    QTest::newRow("last century") << QStringList{QStringLiteral("--start=1999-12-31T23:00:00"), duration, out}
                                  << QStringLiteral("years 2000 to 2099");
    // The start itself is within the allowed years; two hours from 23:00 end in 2100, so the end
    // of the run has to be checked as well.
    QTest::newRow("past 2099") << QStringList{QStringLiteral("--start=2099-12-31T23:00:00"),
                                              QStringLiteral("--duration=2h"), out}
                               << QStringLiteral("past the end of 2099");
    QTest::newRow("zero duration") << QStringList{start, QStringLiteral("--duration=0"), out}
                                   << QStringLiteral("from 1 second to 366 days");
    QTest::newRow("too long") << QStringList{start, QStringLiteral("--duration=367d"), out}
                              << QStringLiteral("from 1 second to 366 days");
    // In seconds this is about 8.6e16, far beyond 32 bits. It has to meet the range message and
    // not wrap round to a length that looks acceptable.
    QTest::newRow("huge number") << QStringList{start, QStringLiteral("--duration=999999999999d"), out}
                                 << QStringLiteral("from 1 second to 366 days");
    QTest::newRow("unknown unit") << QStringList{start, QStringLiteral("--duration=2w"), out}
                                  << QStringLiteral("--duration needs seconds");
    QTest::newRow("negative seed") << QStringList{start, duration, out, QStringLiteral("--seed=-1")}
                                   << QStringLiteral("--seed needs a whole number");
    QTest::newRow("weaken without a time") << QStringList{start, duration, out, QStringLiteral("--weaken=7")}
                                           << QStringLiteral("--weaken needs PRN@");
    QTest::newRow("weaken PRN 0") << QStringList{start, duration, out,
                                                 QStringLiteral("--weaken=0@2016-03-07T00:00:00")}
                                  << QStringLiteral("--weaken needs PRN@");
    QTest::newRow("weaken with a bad duration")
        << QStringList{start, duration, out, QStringLiteral("--weaken=7@2016-03-07T00:00:00/2w")}
        << QStringLiteral("not \"7@2016-03-07T00:00:00/2w\"");
    QTest::newRow("seven channels") << QStringList{start, duration, out, QStringLiteral("--channels=7")}
                                    << QStringLiteral("--channels needs 6, 8 or mixed");
    QTest::newRow("rate above one") << QStringList{start, duration, out, QStringLiteral("--malformed=1.5")}
                                    << QStringLiteral("--malformed needs a rate from 0 to 1");
    // Comparisons with NaN are false, so a test for "below 0 or above 1" alone would let it
    // through.
    QTest::newRow("rate not a number")
        << QStringList{start, duration, out, QStringLiteral("--drop-seconds=nan")}
        << QStringLiteral("--drop-seconds needs a rate from 0 to 1");
    QTest::newRow("option twice") << QStringList{start, duration, out, QStringLiteral("--seed=1"),
                                                 QStringLiteral("--seed=2")}
                                  << QStringLiteral("--seed is given twice");
    QTest::newRow("value on a flag") << QStringList{start, duration, out,
                                                    QStringLiteral("--control-mode=yes")}
                                     << QStringLiteral("--control-mode takes no value");
}

void TestRxGen::badArgumentsExitWithCodeTwoAndAMessage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess rxgen;
    // The rows name relative outputs such as x.txt. With the empty temporary folder as working
    // folder they would appear there, which is what the last check looks for.
    rxgen.setWorkingDirectory(dir.path());
    rxgen.start(QStringLiteral(RXGEN_PATH), arguments);
    // Also false when the program could not be started at all, so the exit code below is from a
    // real run.
    QVERIFY(rxgen.waitForFinished(10000));
    QCOMPARE(rxgen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(rxgen.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(rxgen.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
    // Whatever the fault, the text must point the user to --help, and it goes to standard error:
    // standard output stays empty because --out=- could be sending data there.
    QVERIFY(error.contains(QStringLiteral("--help")));
    QVERIFY(rxgen.readAllStandardOutput().isEmpty());
    // Nothing is written on bad arguments.
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestRxGen::theProgramWritesWhatTheLibraryGenerates() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    QProcess rxgen;
    // Here the values are separate arguments, the other form besides the joined one.
    rxgen.start(QStringLiteral(RXGEN_PATH),
                {QStringLiteral("--start"), QStringLiteral("2016-03-07T23:30:00"),
                 QStringLiteral("--duration"), QStringLiteral("1h"), QStringLiteral("--out"), path,
                 QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--control-mode"),
                 QStringLiteral("--channels"), QStringLiteral("6"), QStringLiteral("--drop-seconds"),
                 QStringLiteral("0.01"), QStringLiteral("--drop-minute-marks"), QStringLiteral("0.1"),
                 QStringLiteral("--malformed"), QStringLiteral("0.001")});
    QVERIFY(rxgen.waitForFinished(10000));
    QCOMPARE(rxgen.exitCode(), 0);
    // These options must mirror the command line above one by one, seed included: a single
    // difference, even in a rate, would give other bytes.
    TGeneratorOptions o = optionsFrom(QStringLiteral("2016-03-07T23:30:00"), 3600, 5);
    o.controlMode = true;
    o.channels = TChannels::Six;
    o.dropSecondRate = 0.01;
    o.dropMinuteMarkRate = 0.1;
    o.malformedRate = 0.001;
    QCOMPARE(fileBytes(path), QByteArray::fromStdString(generate(o)));

    QProcess help;
    help.start(QStringLiteral(RXGEN_PATH), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    // Help that was asked for is a success and goes to standard output, unlike the hint after bad
    // arguments.
    QVERIFY(help.readAllStandardOutput().contains("--days-dir"));
}

void TestRxGen::anUnwritableOutputExitsWithCodeOne() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder where the capture file should go cannot be opened as a file.
    QProcess rxgen;
    // The arguments themselves are in order, so the program gets past the parser and fails on the
    // file: exit code 1, as against 2 for bad arguments.
    rxgen.start(QStringLiteral(RXGEN_PATH),
                {QStringLiteral("--start=2016-03-07T00:00:00"), QStringLiteral("--duration=10"),
                 QStringLiteral("--out"), dir.path()});
    QVERIFY(rxgen.waitForFinished(10000));
    QCOMPARE(rxgen.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(rxgen.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("Cannot create file")), qPrintable(error));
    // The message shows the path in the system's own form, with backslashes on Windows, so the
    // expected text is converted too.
    QVERIFY2(error.contains(QDir::toNativeSeparators(dir.path())), qPrintable(error));

    // A day-log folder below a plain file cannot be made.
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    // The temporary QFile creates the file and closes it at the end of the statement, leaving an
    // empty plain file behind.
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    // This half calls the library directly and expects the exception itself, not an exit code.
    QVERIFY_THROWS_EXCEPTION(EFileError, writeDayLogs(optionsFrom(QStringLiteral("2016-03-07T00:00:00"), 10),
                                                      file + QStringLiteral("/logs")));
}

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestRxGen)
#include "tst_rxgen.moc"
