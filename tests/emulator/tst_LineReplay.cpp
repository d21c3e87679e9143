// The replay's burst cutting and capture loading, without a port: the writer records
// what would go on the wire.
#include "LineReplay.h"

#include "CaptureModel.h"
#include "Captures.h"
#include "TestClock.h"

#include "DayCount.h"
#include "Errors.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "TickSchedule.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using Corvaine::TBurst;
using Corvaine::TCapture;
using Corvaine::TLineReplay;

namespace {

// Records every write; fails the write numbered failAt (counted from 1) when set.
struct TRecorder {
    QList<QByteArray> writes;
    int failAt = 0;
    int calls = 0;
    Corvaine::TLineWriter writer() {
        return [this](const QByteArray &bytes) {
            if (++calls == failAt)
                throw EPortError(QStringLiteral("write failed"));
            writes.append(bytes);
        };
    }
    QByteArray wire() const { return writes.join(); }
};

// A capture of whole seconds from 00:00:00: a time line, then two satellite lines.
QStringList midnightSeconds(int count) {
    QStringList lines;
    for (int s = 0; s < count; ++s)
        lines << QStringLiteral("UTC Time  : %1 01/01/24").arg(QTime(0, 0).addSecs(s).toString(u"HH:mm:ss"))
              << QStringLiteral("Sat PRN   : %1,03,00,15,25,04").arg(s % 32 + 1, 2, 10, QLatin1Char('0'))
              << QStringLiteral("Sat level : 5,8,0,6,9,%1").arg(s % 10);
    return lines;
}

QStringList linesOf(const TCapture &capture) {
    QStringList lines;
    for (qsizetype i = 0; i < capture.size(); ++i)
        lines << capture.line(i);
    return lines;
}

// `bytes` written as a capture file in `dir` and loaded into `capture`.
bool loadBytes(TCapture &capture, const QTemporaryDir &dir, const QByteArray &bytes) {
    QFile f(dir.filePath(QStringLiteral("capture.txt")));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return capture.load(f.fileName());
}

// The replay of these lines from `startAt`: the line it starts at, -1 when it found none.
int startFound(TLineReplay &replay, const QStringList &lines, QTime startAt) {
    replay.setLines(lines);
    Corvaine::TReplayOptions options;
    options.startAt = startAt;
    replay.setOptions(options);
    return replay.startAtMissed() ? -1 : int(replay.startIndex());
}

QStringList scanned(const TCapture &capture, qsizetype first) {
    QStringList lines;
    qsizetype expected = first;
    capture.scan(first, [&](qsizetype i, const QString &line) {
        if (i != expected++)
            return false;
        lines << line;
        return true;
    });
    return lines;
}

} // namespace

class TestLineReplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachTickSendsUpToAndIncludingTheNextTimeLine_data();
    void eachTickSendsUpToAndIncludingTheNextTimeLine();
    void anEmptyListSendsNothingAndFailsTheTick();
    void aFailedWriteKeepsTheUnsentLineForTheNextTick();
    void aFailureOnTheFirstLineLeavesTheIndexWhereItWas();
    void restartBeginsAgainAtTheFirstLine();
    void anEmptyLineGoesOutAsCrLfAlone();
    void linesGoOutInTheAnsiCodePage();
    void aMissingCaptureLoadsAsAnEmptyList();
    void aCaptureLoadsByItsByteOrderMarkAndAnyLineBreak_data();
    void aCaptureLoadsByItsByteOrderMarkAndAnyLineBreak();
    void aLargeCaptureIndexesAsTheWholeTextWouldSplit();
    void aLineBeyond64KbIsCutAndCounted();
    void aCaptureOfManyIndexStepsReadsEveryLineInAnyOrder();
    void aLineBeginningWithAPrefixIsFoundAsReadingEachLineWould_data();
    void aLineBeginningWithAPrefixIsFoundAsReadingEachLineWould();
    void aPrefixCutByTheEndOfTheReadWindowIsFound();
    void theListShowsAWindowOfTheCaptureThatMovesWithTheLineShown();
    void longLinesAreCountedWhereverTheyFall_data();
    void longLinesAreCountedWhereverTheyFall();
    void aCaptureCutShortWhileReplayingIsReadAfreshAndNoEmptyOrTornLineGoesOut();
    void aCaptureRewrittenWhileReplayingGoesOnFromTheSameLineOfTheNewText();
    void aCaptureEmptiedOrRemovedWhileReplayingSendsNothingUntilItHasLinesAgain_data();
    void aCaptureEmptiedOrRemovedWhileReplayingSendsNothingUntilItHasLinesAgain();
    void theTickScheduleFollowsTheClockThroughLateAndRoundedTicks_data();
    void theTickScheduleFollowsTheClockThroughLateAndRoundedTicks();
    void aLateTickIsMadeUpOneBurstATickAndASecondBehindIsGivenUp();
    void aNewSpeedTakesEffectFromTheNextBurst();
    void restampingSetsTimeLinesToTheClockAndLeavesOtherLinesAlone_data();
    void restampingSetsTimeLinesToTheClockAndLeavesOtherLinesAlone();
    void restampingKeepsOneSecondPerTickThroughTheTimersJitter();
    void onceStopsAfterTheLastLine();
    void startAtBeginsAtTheFirstBurstAtOrAfterThatTime_data();
    void startAtBeginsAtTheFirstBurstAtOrAfterThatTime();
    void startAtOverManyIndexStepsFindsTheLineReadingEveryLineWould_data();
    void startAtOverManyIndexStepsFindsTheLineReadingEveryLineWould();
    void aCaptureChangedOnDiskIsSearchedAfreshForItsStart();
    void droppedBurstsAreLeftOutWholeAndTheSameSeedDropsTheSameOnes();
    void silenceLeavesOutTheBurstsDueInItsSpell();
    void garbageFollowsEveryNthBurstAndEveryOtherOneRunsIntoTheNextLine();
    void cutLinesLoseTheirEndAndTheirCrLf();
    void aFailedWriteDoesNotChangeTheFaultsThatFollow();
};

void TestLineReplay::eachTickSendsUpToAndIncludingTheNextTimeLine_data() {
    QTest::addColumn<QStringList>("lines");
    // Per tick: the lines on the wire, and the line reported for the label.
    QTest::addColumn<QList<QStringList>>("bursts");
    QTest::addColumn<QStringList>("labels");

    const QString t1 = QStringLiteral("UTC Time  : 12:00:00 01.02.24");
    const QString t2 = QStringLiteral("UTC Time  : 12:00:01 01.02.24");
    QTest::newRow("a capture's first tick sends the lines before the first time line and that line")
        << QStringList{"Sat PRN   : 1", t1, "Sat PRN   : 2", t2, "Sat PRN   : 3"}
        << QList<QStringList>{{"Sat PRN   : 1", t1},
                              {"Sat PRN   : 2", t2},
                              {"Sat PRN   : 3"},
                              {"Sat PRN   : 1", t1}}
        << QStringList{t1, t2, "Sat PRN   : 3", t1};
    QTest::newRow("a file without time lines goes out whole on every tick")
        << QStringList{"a", "b", "c"} << QList<QStringList>{{"a", "b", "c"}, {"a", "b", "c"}}
        << QStringList{"c", "c"};
    QTest::newRow("a last time line ends its tick and the next tick starts at the first line")
        << QStringList{"a", "UTC 1", "b", "UTC 2"}
        << QList<QStringList>{{"a", "UTC 1"}, {"b", "UTC 2"}, {"a", "UTC 1"}}
        << QStringList{"UTC 1", "UTC 2", "UTC 1"};
    QTest::newRow("lower-case utc does not end a burst")
        << QStringList{"utc 1", "Utc 2", "x", "UTC 3"} << QList<QStringList>{{"utc 1", "Utc 2", "x", "UTC 3"}}
        << QStringList{"UTC 3"};
    QTest::newRow("UTC counts only at the first character")
        << QStringList{" UTC 1", "x UTC", "UTC"} << QList<QStringList>{{" UTC 1", "x UTC", "UTC"}}
        << QStringList{"UTC"};
    QTest::newRow("consecutive time lines go out one per tick")
        << QStringList{"UTC 1", "UTC 2"} << QList<QStringList>{{"UTC 1"}, {"UTC 2"}, {"UTC 1"}}
        << QStringList{"UTC 1", "UTC 2", "UTC 1"};
    QTest::newRow("a single line goes out on every tick")
        << QStringList{"only"} << QList<QStringList>{{"only"}, {"only"}} << QStringList{"only", "only"};
}

void TestLineReplay::eachTickSendsUpToAndIncludingTheNextTimeLine() {
    QFETCH(QStringList, lines);
    QFETCH(QList<QStringList>, bursts);
    QFETCH(QStringList, labels);

    TLineReplay replay;
    replay.setLines(lines);
    for (qsizetype tick = 0; tick < bursts.size(); ++tick) {
        TRecorder rec;
        const TBurst burst = replay.sendBurst(rec.writer());
        QCOMPARE(burst.outcome, TBurst::Sent);
        QVERIFY2(burst.shownLine.has_value(), qPrintable(QStringLiteral("tick %1").arg(tick)));
        QCOMPARE(*burst.shownLine, labels.at(tick));
        QCOMPARE(replay.capture().line(burst.shownIndex), labels.at(tick));
        QCOMPARE(rec.wire(), crlf(bursts.at(tick)));
        QCOMPARE(rec.writes.size(), bursts.at(tick).size()); // one write per line
    }
}

void TestLineReplay::anEmptyListSendsNothingAndFailsTheTick() {
    TLineReplay replay;
    TRecorder rec;
    const TBurst burst = replay.sendBurst(rec.writer());
    QCOMPARE(burst.outcome, TBurst::Nothing);
    QVERIFY(!burst.shownLine.has_value());
    QCOMPARE(rec.calls, 0);
    QCOMPARE(replay.lineIndex(), 0);
}

void TestLineReplay::aFailedWriteKeepsTheUnsentLineForTheNextTick() {
    TLineReplay replay;
    replay.setLines({"a", "b", "c", "UTC 1", "d", "UTC 2"});
    TRecorder failing;
    failing.failAt = 3; // "c"
    const TBurst failed = replay.sendBurst(failing.writer());
    QCOMPARE(failed.outcome, TBurst::Failed);
    QCOMPARE(failed.error, QStringLiteral("COM Port Error: write failed"));
    QCOMPARE(failed.errorDetail, QStringLiteral("write failed"));
    QVERIFY(!failed.shownLine.has_value());
    QCOMPARE(failing.wire(), crlf({"a", "b"}));
    QCOMPARE(replay.lineIndex(), 2);

    TRecorder next;
    QCOMPARE(replay.sendBurst(next.writer()).shownLine, std::optional<QString>(QStringLiteral("UTC 1")));
    QCOMPARE(next.wire(), crlf({"c", "UTC 1"}));
    QCOMPARE(replay.lineIndex(), 4);
}

void TestLineReplay::aFailureOnTheFirstLineLeavesTheIndexWhereItWas() {
    TLineReplay replay;
    replay.setLines({"a", "UTC 1", "b", "UTC 2"});
    TRecorder ok;
    replay.sendBurst(ok.writer());
    QCOMPARE(replay.lineIndex(), 2);
    TRecorder closed;
    closed.failAt = 1;
    QCOMPARE(replay.sendBurst(closed.writer()).outcome, TBurst::Failed);
    QCOMPARE(replay.lineIndex(), 2);
    QVERIFY(closed.writes.isEmpty());
}

void TestLineReplay::restartBeginsAgainAtTheFirstLine() {
    TLineReplay replay;
    replay.setLines({"a", "UTC 1", "b", "UTC 2"});
    TRecorder first;
    replay.sendBurst(first.writer());
    QCOMPARE(replay.lineIndex(), 2);
    replay.restart();
    TRecorder again;
    replay.sendBurst(again.writer());
    QCOMPARE(again.wire(), crlf({"a", "UTC 1"}));
}

void TestLineReplay::anEmptyLineGoesOutAsCrLfAlone() {
    QCOMPARE(TLineReplay::wireBytes(u""), QByteArray("\r\n"));
    TLineReplay replay;
    replay.setLines({"", "UTC"});
    TRecorder rec;
    replay.sendBurst(rec.writer());
    QCOMPARE(rec.writes, (QList<QByteArray>{"\r\n", "UTC\r\n"}));
}

void TestLineReplay::linesGoOutInTheAnsiCodePage() {
#ifdef Q_OS_WIN
    QSKIP("the ANSI code page depends on the system's settings");
#else
    // Latin-1 stands in for the ANSI code page: one byte per character, unchanged.
    QCOMPARE(TLineReplay::wireBytes(QString::fromLatin1("Posn \xB0\xE9")), QByteArray("Posn \xB0\xE9\r\n"));
#endif
}

void TestLineReplay::aMissingCaptureLoadsAsAnEmptyList() {
    QTemporaryDir dir;
    TLineReplay replay;
    replay.setLines({"stale"});
    replay.load(dir.filePath(QStringLiteral("absent.txt")));
    QVERIFY(replay.capture().isEmpty());
    QCOMPARE(replay.lineIndex(), 0);
    replay.load(dir.path()); // a folder cannot be read as a file
    QVERIFY(replay.capture().isEmpty());
}

void TestLineReplay::aCaptureLoadsByItsByteOrderMarkAndAnyLineBreak_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF with a final terminator")
        << QByteArray("a\r\nUTC 1\r\n") << QStringList{"a", "UTC 1"};
    QTest::newRow("lone CR and LF, last line unterminated")
        << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("empty lines are kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n")
                                     << QStringList{QString(QChar(0xE9))};
    QTest::newRow("UTF-16 LE with mark")
        << QByteArray("\xFF\xFEU\0T\0C\0\r\0\n\0x\0", 14) << QStringList{"UTC", "x"};
    QTest::newRow("UTF-16 BE with mark")
        << QByteArray("\xFE\xFF\0U\0T\0C\0\r\0\n\0x", 14) << QStringList{"UTC", "x"};
    QTest::newRow("UTF-16 LE, an odd byte at the end is no character") << QByteArray("\xFF\xFE"
                                                                                     "a\0\n\0b\0c",
                                                                                     9)
                                                                       << QStringList{"a", "b"};
    QTest::newRow("LF then CR are two line breaks")
        << QByteArray("a\n\rb\r\r\nc\r") << QStringList{"a", "", "b", "", "c"};
    QTest::newRow("only line breaks") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    QTest::newRow("a mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestLineReplay::aCaptureLoadsByItsByteOrderMarkAndAnyLineBreak() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELKORTX90L5B.txt"));
    rewrite(path, bytes, 0);
    TLineReplay replay;
    replay.load(path);
    QCOMPARE(linesOf(replay.capture()), lines);
}

void TestLineReplay::aLargeCaptureIndexesAsTheWholeTextWouldSplit() {
    // More than one read chunk (1 MB), with a CR LF torn across the chunk boundary and
    // every kind of line break: the index gives the lines the whole-text split gives.
    QByteArray bytes;
    int n = 0;
    while (bytes.size() < (1 << 20) - 1 - 20) {
        bytes += "Sat level : " + QByteArray::number(n % 97) +
                 (n % 5 == 0   ? "\n"
                  : n % 7 == 0 ? "\r"
                               : "\r\n");
        ++n;
    }
    bytes += QByteArray((1 << 20) - 1 - bytes.size(), 'x');
    bytes += "\r\nUTC Time  : 12:00:00 01/02/24\r\n\n";
    QCOMPARE(bytes.at((1 << 20) - 1), '\r');
    bytes += bytes.left(300000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    rewrite(path, bytes, 0);
    TCapture capture;
    QVERIFY(capture.load(path));
    const QStringList expected = TestFiles::splitLines(TextFile::decode(bytes));
    QCOMPARE(linesOf(capture), expected);
    QVERIFY(!capture.startsWithUtc(0));
    QCOMPARE(scanned(capture, 0), expected); // the pass in pieces reads the same lines
    QCOMPARE(scanned(capture, 5000), expected.mid(5000));
}

void TestLineReplay::aLineBeyond64KbIsCutAndCounted() {
    // A file without line breaks (or with absurdly long lines) costs no more than a capture.
    const qsizetype max = TCapture::MaxLineLength;
    QByteArray bytes =
        QByteArray(3 * max, 'x') + "\r\n" + QByteArray(max, 'y') + "\nUTC 1\r\n" + QByteArray(max + 7, 'z');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    rewrite(path, bytes, 0);
    TLineReplay replay;
    replay.load(path);
    QCOMPARE(replay.capture().size(), 4);
    QCOMPARE(replay.capture().longLines(), 2);
    QCOMPARE(replay.capture().line(0), QString(max, u'x'));
    QCOMPARE(replay.capture().line(1), QString(max, u'y')); // exactly the longest: whole
    QCOMPARE(replay.capture().line(2), QStringLiteral("UTC 1"));
    QCOMPARE(replay.capture().line(3), QString(max, u'z'));
    QCOMPARE(scanned(replay.capture(), 0), linesOf(replay.capture()));
    TRecorder rec;
    replay.sendBurst(rec.writer());
    QCOMPARE(rec.wire(), QByteArray(max, 'x') + "\r\n" + QByteArray(max, 'y') + "\r\nUTC 1\r\n");
}

void TestLineReplay::aCaptureOfManyIndexStepsReadsEveryLineInAnyOrder() {
    // Lines of varying length over several steps of the sparse index: read in order, backwards,
    // and by jumps, each is the line the whole-text split gives.
    QByteArray bytes;
    QStringList expected;
    for (int n = 0; n < 3 * TCapture::IndexStep + 123; ++n) {
        const QByteArray line =
            "Sat level : " + QByteArray(n % 41, char('a' + n % 26)) + QByteArray::number(n);
        bytes += line + (n % 3 == 0 ? "\n" : n % 3 == 1 ? "\r" : "\r\n");
        expected << QString::fromLatin1(line);
    }
    QTemporaryDir dir;
    TCapture capture;
    QVERIFY(loadBytes(capture, dir, bytes));
    QCOMPARE(capture.size(), expected.size());
    QCOMPARE(linesOf(capture), expected);
    for (qsizetype i = capture.size() - 1; i >= 0; i -= 997)
        QCOMPARE(capture.line(i), expected.at(i));
    for (qsizetype i : {qsizetype(0), TCapture::IndexStep - 1, TCapture::IndexStep,
                        2 * TCapture::IndexStep + 1, qsizetype(5), capture.size() - 1})
        QCOMPARE(capture.line(i), expected.at(i));
    QVERIFY(!capture.tryLine(capture.size()));
    QVERIFY(!capture.changedOnDisk());
}

void TestLineReplay::aLineBeginningWithAPrefixIsFoundAsReadingEachLineWould_data() {
    QTest::addColumn<QString>("encoding"); // "" for the ANSI code page
    QTest::newRow("ANSI") << QString();
    QTest::newRow("UTF-8 with mark") << QStringLiteral("UTF-8");
    QTest::newRow("UTF-16 LE") << QStringLiteral("UTF-16LE");
    QTest::newRow("UTF-16 BE") << QStringLiteral("UTF-16BE");
}

void TestLineReplay::aLineBeginningWithAPrefixIsFoundAsReadingEachLineWould() {
    // Lines of many lengths and every line break over several steps and read windows; some
    // begin with the prefix, some with a part of it, some are shorter than it.
    QFETCH(QString, encoding);
    const QStringView prefix = u"UTC Time  :";
    QStringList lines;
    for (int n = 0; n < 3 * TCapture::IndexStep + 123; ++n)
        lines << (n % 397 == 5  ? QStringLiteral("UTC Time  : %1").arg(n)
                  : n % 61 == 0 ? QStringLiteral("UTC Tim")
                  : n % 53 == 0 ? QStringLiteral("UTC")
                  : n % 7 == 0  ? QString()
                                : QStringLiteral("Sat level : %1").arg(QString(n % 301, QLatin1Char('x'))));
    QString text;
    for (int n = 0; n < lines.size(); ++n)
        text += lines.at(n) + (n % 3 == 0 ? "\n" : n % 3 == 1 ? "\r" : "\r\n");
    QByteArray bytes;
    if (encoding.isEmpty()) {
        bytes = text.toLatin1();
    } else {
        QStringEncoder encode(qPrintable(encoding), QStringEncoder::Flag::WriteBom);
        bytes = encode(text);
    }
    QTemporaryDir dir;
    TCapture capture;
    QVERIFY(loadBytes(capture, dir, bytes));
    QCOMPARE(capture.size(), lines.size());
    auto expected = [&](qsizetype from, qsizetype to) -> std::optional<qsizetype> {
        for (qsizetype i = from; i < qMin<qsizetype>(to, lines.size()); ++i)
            if (lines.at(i).startsWith(prefix))
                return i;
        return std::nullopt;
    };
    for (qsizetype from : {qsizetype(0), qsizetype(5), qsizetype(6), TCapture::IndexStep - 1,
                           TCapture::IndexStep, qsizetype(9000), capture.size() - 1})
        for (qsizetype to : {from + 1, from + 400, capture.size()})
            QCOMPARE(capture.firstStartingWith(prefix, from, to), expected(from, to));
    // Every one of them, each found from the line after the one before.
    qsizetype count = 0;
    for (auto i = capture.firstStartingWith(prefix, 0, capture.size()); i;
         i = capture.firstStartingWith(prefix, *i + 1, capture.size())) {
        QVERIFY(lines.at(*i).startsWith(prefix));
        QVERIFY(capture.startsWith(*i, prefix));
        ++count;
    }
    QCOMPARE(count, lines.filter(QRegularExpression(QStringLiteral("^UTC Time  :"))).size());
}

void TestLineReplay::aPrefixCutByTheEndOfTheReadWindowIsFound() {
    // Lines of 91 bytes: line 180 starts 4 bytes before the end of the 16 KB read after a jump,
    // so its prefix must be read from the next window; so must each later one in its place.
    const QStringView prefix = u"UTC Time  :";
    constexpr qsizetype firstWindow = 16 * 1024;
    for (qsizetype at : {firstWindow / 91, firstWindow / 91 + 1, qsizetype(3000)}) {
        QByteArray bytes;
        for (qsizetype n = 0; n < 4000; ++n)
            bytes += (n == at ? QByteArray("UTC Time  : ") : QByteArray("Sat level : ")) +
                     QByteArray(78, 'x') + "\n";
        QTemporaryDir dir;
        TCapture capture;
        QVERIFY(loadBytes(capture, dir, bytes));
        QCOMPARE(capture.firstStartingWith(prefix, 0, capture.size()), std::optional<qsizetype>(at));
        QCOMPARE(capture.firstStartingWith(prefix, at + 1, capture.size()), std::nullopt);
    }
}

void TestLineReplay::theListShowsAWindowOfTheCaptureThatMovesWithTheLineShown() {
    QStringList lines;
    for (int n = 0; n < 1000; ++n)
        lines << QStringLiteral("line %1").arg(n);
    TCapture capture;
    capture.setLines(lines);
    Corvaine::TCaptureModel model(capture, nullptr, 100);
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(model.rowOf(50), 50); // inside: the window stays
    QCOMPARE(model.firstLine(), 0);
    QCOMPARE(model.rowOf(500), 50); // outside: half a window before it
    QCOMPARE(model.firstLine(), 450);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("line 450"));
    QCOMPARE(model.rowOf(990), 90); // near the end: the window ends with the capture
    QCOMPARE(model.index(99).data().toString(), QStringLiteral("line 999"));
    QCOMPARE(model.rowOf(3), 3);
    QCOMPARE(model.rowOf(1000), -1);
    model.reset();
    QCOMPARE(model.firstLine(), 0);
}

void TestLineReplay::longLinesAreCountedWhereverTheyFall_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("longLines");
    const qsizetype max = TCapture::MaxLineLength;
    QByteArray many;
    for (int n = 0; n < 2000; ++n)
        many += "Sat PRN   : 01,02,03,04\r\n";
    QTest::newRow("one at the limit is not long") << QByteArray(max, 'x') + "\r\nb\r\n" << 2 << 0;
    QTest::newRow("one beyond it is") << QByteArray(max + 1, 'x') + "\r\nb\r\n" << 2 << 1;
    QTest::newRow("after many short lines") << many + QByteArray(max + 1, 'x') + "\r\n" + many << 4001 << 1;
    QTest::newRow("two in a row, the last without line end")
        << many + QByteArray(3 * max, 'y') + "\n" + QByteArray(max + 5, 'z') << 2002 << 2;
}

void TestLineReplay::longLinesAreCountedWhereverTheyFall() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QFETCH(int, longLines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    rewrite(path, bytes, 0);
    TCapture capture;
    QVERIFY(capture.load(path));
    QCOMPARE(capture.size(), lines);
    QCOMPARE(capture.longLines(), longLines);
    const QStringList expected = TestFiles::splitLines(TextFile::decode(bytes));
    for (qsizetype i = 0; i < capture.size(); ++i)
        QCOMPARE(capture.line(i), expected.at(i).left(TCapture::MaxLineLength));
}

namespace {} // namespace

void TestLineReplay::aCaptureCutShortWhileReplayingIsReadAfreshAndNoEmptyOrTornLineGoesOut() {
    // Another program cuts the capture short after it was indexed: what is left is indexed
    // afresh before the next line goes out, so no empty line floods the port and no line
    // goes out torn.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    rewrite(path, crlf(midnightSeconds(3)), 0);
    TLineReplay replay;
    replay.load(path);
    QCOMPARE(replay.capture().size(), 9);
    TRecorder rec;
    QCOMPARE(replay.sendBurst(rec.writer()).outcome, TBurst::Sent);
    QCOMPARE(replay.lineIndex(), 1);
    QVERIFY(QFile::resize(path, 40)); // the first line and a part of the second stay
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    const TBurst changed = replay.sendBurst(rec.writer());
    QVERIFY(changed.captureChanged);
    QVERIFY(!changed.captureGone);
    QCOMPARE(replay.capture().size(), 2);
    for (int tick = 0; tick < 4; ++tick)
        QCOMPARE(replay.sendBurst(rec.writer()).outcome, TBurst::Sent);
    // Every write is a whole line of the capture as it stands now, or as it stood before.
    const QByteArray partOfSecond = midnightSeconds(1).at(1).left(40 - 31).toLatin1() + "\r\n";
    for (const QByteArray &write : rec.writes) {
        QVERIFY2(write != "\r\n", "an empty line went out");
        QVERIFY2(crlf(midnightSeconds(3)).contains(write) || write == partOfSecond, write.constData());
    }
    QVERIFY(!replay.capture().changedOnDisk());
}

void TestLineReplay::aCaptureRewrittenWhileReplayingGoesOnFromTheSameLineOfTheNewText() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    rewrite(path, crlf(midnightSeconds(5)), 0);
    TLineReplay replay;
    replay.load(path);
    TRecorder rec;
    replay.sendBurst(rec.writer());
    replay.sendBurst(rec.writer());
    QCOMPARE(replay.lineIndex(), 4);
    // The same length, other text: only the modification time tells.
    QStringList other = midnightSeconds(5);
    for (QString &line : other)
        line.replace(QLatin1String("Sat"), QLatin1String("SAT"));
    rewrite(path, crlf(other), 10);
    rec.writes.clear();
    const TBurst burst = replay.sendBurst(rec.writer());
    QVERIFY(burst.captureChanged);
    QCOMPARE(burst.outcome, TBurst::Sent);
    QCOMPARE(burst.resumedAt, 4);
    QCOMPARE(rec.wire(), crlf(other.mid(4, 3)));
    // Shorter than the position: from the first line.
    rewrite(path, crlf(other.mid(0, 3)), 20);
    rec.writes.clear();
    const TBurst shorter = replay.sendBurst(rec.writer());
    QVERIFY(shorter.captureChanged);
    QCOMPARE(shorter.resumedAt, 0);
    QCOMPARE(rec.wire(), crlf(other.mid(0, 1)));
}

void TestLineReplay::aCaptureEmptiedOrRemovedWhileReplayingSendsNothingUntilItHasLinesAgain_data() {
    QTest::addColumn<bool>("removed");
    QTest::newRow("emptied") << false;
#ifndef Q_OS_WIN
    // Windows refuses to delete a file that is open for reading.
    QTest::newRow("removed") << true;
#endif
}

void TestLineReplay::aCaptureEmptiedOrRemovedWhileReplayingSendsNothingUntilItHasLinesAgain() {
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    rewrite(path, crlf(midnightSeconds(5)), 0);
    TLineReplay replay;
    replay.load(path);
    TRecorder rec;
    replay.sendBurst(rec.writer());
    if (removed)
        QVERIFY(QFile::remove(path));
    else
        rewrite(path, QByteArray(), 10);
    rec.writes.clear();
    const TBurst burst = replay.sendBurst(rec.writer());
    QVERIFY(burst.captureChanged);
    QVERIFY(burst.captureGone);
    QCOMPARE(burst.outcome, TBurst::Nothing);
    QVERIFY(rec.writes.isEmpty());
    QVERIFY(replay.capture().isEmpty());
    const TBurst again = replay.sendBurst(rec.writer()); // nothing new: said once
    QVERIFY(!again.captureChanged);
    QCOMPARE(again.outcome, TBurst::Nothing);
    rewrite(path, crlf(midnightSeconds(2)), 20);
    const TBurst back = replay.sendBurst(rec.writer());
    QVERIFY(back.captureChanged);
    QVERIFY(!back.captureGone);
    QCOMPARE(rec.wire(), crlf(midnightSeconds(2).mid(0, 1)));
}

namespace {
constexpr qint64 Ms = 1000000;
} // namespace

void TestLineReplay::theTickScheduleFollowsTheClockThroughLateAndRoundedTicks_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("jitterMs"); // each timer fires up to this much late
    QTest::newRow("10 a second") << 10.0 << 3;
    QTest::newRow("100 a second") << 100.0 << 2;
    QTest::newRow("500 a second, a timer rounded to whole milliseconds") << 500.0 << 1;
    QTest::newRow("1000 a second") << 1000.0 << 1;
    QTest::newRow("1000 a second on a busy machine") << 1000.0 << 4;
}

void TestLineReplay::theTickScheduleFollowsTheClockThroughLateAndRoundedTicks() {
    QFETCH(double, speed);
    QFETCH(int, jitterMs);
    // A timer as the event loop runs it: whole milliseconds, rounded up, a wait that ends up
    // to the jitter late, no wait when a burst is due already (a burst takes 50 us); ten
    // seconds of it.
    Corvaine::TTickSchedule schedule;
    qint64 now = 0;
    schedule.start(now, 1e9 / speed);
    qint64 bursts = 0, ticks = 0;
    while (now < 10000 * Ms) {
        bursts += schedule.take(now);
        ++ticks;
        const qint64 wait = (schedule.waitNs(now) + Ms - 1) / Ms * Ms;
        now += wait > 0 ? wait + (ticks % 7) * jitterMs * Ms / 6 : Ms / 20;
    }
    const double expected = 10 * speed;
    QVERIFY2(qAbs(bursts - expected) <= expected * 0.02 + 1,
             qPrintable(QStringLiteral("%1 bursts in 10 s at %2 a second").arg(bursts).arg(speed)));
}

void TestLineReplay::aLateTickIsMadeUpOneBurstATickAndASecondBehindIsGivenUp() {
    Corvaine::TTickSchedule schedule;
    schedule.start(0, 100 * Ms); // ten a second
    QVERIFY(schedule.take(0));
    QVERIFY(!schedule.take(50 * Ms));
    QCOMPARE(schedule.waitNs(50 * Ms), 50 * Ms);
    // 350 ms late: three bursts are due, one a tick, with no wait between them.
    QVERIFY(schedule.take(450 * Ms));
    QCOMPARE(schedule.waitNs(450 * Ms), 0);
    QVERIFY(schedule.take(451 * Ms));
    QVERIFY(schedule.take(452 * Ms));
    QVERIFY(schedule.take(453 * Ms));
    QVERIFY(!schedule.take(454 * Ms));
    QCOMPARE(schedule.waitNs(454 * Ms), 46 * Ms);
    // Five seconds stalled: only the last second is made up.
    int madeUp = 0;
    qint64 now = 5500 * Ms;
    while (schedule.take(now)) {
        ++madeUp;
        now += Ms / 10;
    }
    QVERIFY2(madeUp >= 10 && madeUp <= 12, qPrintable(QString::number(madeUp)));
    // The 56 due by then: 5 on time, those made up, and the rest counted as given up.
    QCOMPARE(schedule.givenUp(), 56 - 5 - madeUp);
    // A start (the port back) keeps the count; only a clear (a new Send) ends it.
    schedule.start(now, 100 * Ms);
    QCOMPARE(schedule.givenUp(), 56 - 5 - madeUp);
    schedule.clearGivenUp();
    QCOMPARE(schedule.givenUp(), 0);
}

void TestLineReplay::aNewSpeedTakesEffectFromTheNextBurst() {
    Corvaine::TTickSchedule schedule;
    schedule.start(0, 1000 * Ms);
    QVERIFY(schedule.take(0));
    schedule.setPeriod(200 * Ms, 100 * Ms); // ten a second from now on
    QCOMPARE(schedule.waitNs(200 * Ms), 0); // the next is due 100 ms after the last: already
    QVERIFY(schedule.take(200 * Ms));
    QCOMPARE(schedule.waitNs(200 * Ms), 0);
    QVERIFY(schedule.take(201 * Ms));
    QCOMPARE(schedule.waitNs(201 * Ms), 99 * Ms);
    schedule.setPeriod(250 * Ms, 2000 * Ms);
    QCOMPARE(schedule.waitNs(250 * Ms), 1950 * Ms);
}

void TestLineReplay::restampingSetsTimeLinesToTheClockAndLeavesOtherLinesAlone_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sent");
    QTest::newRow("a time line gets the time and date") << "UTC Time  : 11:00:00 07/03/24"
                                                        << "UTC Time  : 23:59:07 16/12/26";
    QTest::newRow("its own separators stay") << "UTC Time  : 11:00:00 07.03.24"
                                             << "UTC Time  : 23:59:07 16.12.26";
    QTest::newRow("text after the year stays") << "UTC Time  : 11:00:00 07/03/24 extra"
                                               << "UTC Time  : 23:59:07 16/12/26 extra";
    QTest::newRow("a line cut short stays") << "UTC Time  : 11:00:0"
                                            << "UTC Time  : 11:00:0";
    QTest::newRow("blanks for zeros stay") << "UTC Time  :  1: 0: 0 07/03/24"
                                           << "UTC Time  :  1: 0: 0 07/03/24";
    QTest::newRow("lower-case label stays") << "utc time  : 11:00:00 07/03/24"
                                            << "utc time  : 11:00:00 07/03/24";
    QTest::newRow("other UTC lines stay") << "UTC 11:00:00 07/03/24 xxxxxxxx"
                                          << "UTC 11:00:00 07/03/24 xxxxxxxx";
    QTest::newRow("other kinds stay") << "Sat PRN   : 11,03,00,15,25,04"
                                      << "Sat PRN   : 11,03,00,15,25,04";
}

void TestLineReplay::restampingSetsTimeLinesToTheClockAndLeavesOtherLinesAlone() {
    QFETCH(QString, line);
    QFETCH(QString, sent);
    const TFixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 7, 900), Qt::UTC));
    TLineReplay replay;
    replay.setLines({"Position  : a", line});
    Corvaine::TReplayOptions options;
    options.restamp = true;
    replay.setOptions(options);
    replay.restart();
    TRecorder rec;
    const TBurst burst = replay.sendBurst(rec.writer());
    QCOMPARE(rec.wire(), crlf({"Position  : a", sent}));
    QCOMPARE(burst.shownLine, std::optional<QString>(sent));
    QCOMPARE(replay.capture().line(1), line); // the capture itself is never changed
}

void TestLineReplay::restampingKeepsOneSecondPerTickThroughTheTimersJitter() {
    // Ticks near the turn of a second, some late, some early: each gets its own second.
    TMovingClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0), Qt::UTC));
    TLineReplay replay;
    replay.setLines(midnightSeconds(10));
    Corvaine::TReplayOptions options;
    options.restamp = true;
    replay.setOptions(options);
    replay.restart();
    QStringList stamps;
    for (int ms : {990, 2010, 2985, 4020, 4999, 5980, 7100, 7900}) {
        clock.FNow = clock.FStart.addMSecs(ms);
        TRecorder rec;
        replay.sendBurst(rec.writer());
        stamps << QString::fromLatin1(rec.writes.last()).mid(12, 8);
    }
    QCOMPARE(stamps, (QStringList{"10:00:00", "10:00:01", "10:00:02", "10:00:03", "10:00:04", "10:00:05",
                                  "10:00:06", "10:00:07"}));
    // A new start takes the fraction of its own first tick.
    replay.restart();
    clock.FNow = clock.FStart.addMSecs(20300);
    TRecorder rec;
    replay.sendBurst(rec.writer());
    QCOMPARE(QString::fromLatin1(rec.writes.last()).mid(12, 8), QStringLiteral("10:00:20"));
}

void TestLineReplay::onceStopsAfterTheLastLine() {
    TLineReplay replay;
    replay.setLines({"a", "UTC 1", "b"});
    Corvaine::TReplayOptions options;
    options.loop = false;
    replay.setOptions(options);
    replay.restart();
    TRecorder rec;
    TBurst burst = replay.sendBurst(rec.writer());
    QVERIFY(!burst.ended);
    burst = replay.sendBurst(rec.writer());
    QVERIFY(burst.ended);
    QCOMPARE(burst.outcome, TBurst::Sent);
    QCOMPARE(burst.shownLine, std::optional<QString>(QStringLiteral("b")));
    burst = replay.sendBurst(rec.writer());
    QVERIFY(burst.ended);
    QCOMPARE(burst.outcome, TBurst::Nothing);
    QCOMPARE(rec.wire(), crlf({"a", "UTC 1", "b"}));
    replay.restart(); // Send again: from the first line
    TRecorder again;
    replay.sendBurst(again.writer());
    QCOMPARE(again.wire(), crlf({"a", "UTC 1"}));
}

void TestLineReplay::startAtBeginsAtTheFirstBurstAtOrAfterThatTime_data() {
    QTest::addColumn<QTime>("startAt");
    QTest::addColumn<int>("index"); // -1: no such burst, the replay starts at the first line
    QTest::newRow("an exact second") << QTime(23, 59, 59) << 4;
    QTest::newRow("a missing second: the next one there") << QTime(0, 0, 0) << 6;
    QTest::newRow("after midnight, on the capture's next day") << QTime(0, 0, 2) << 8;
    QTest::newRow("the capture's first time") << QTime(23, 59, 57) << 0;
    QTest::newRow("malformed time lines are passed over") << QTime(0, 0, 3) << 12;
    QTest::newRow("beyond the capture's end") << QTime(0, 0, 5) << -1;
    QTest::newRow("a second before the capture's first time") << QTime(23, 59, 56) << 0;
    QTest::newRow("nearer before the start than after the end") << QTime(12, 30, 0) << 0;
    QTest::newRow("nearer after the end than before the start") << QTime(11, 0, 0) << -1;
}

void TestLineReplay::startAtBeginsAtTheFirstBurstAtOrAfterThatTime() {
    QFETCH(QTime, startAt);
    QFETCH(int, index);
    const QStringList lines{"UTC Time  : 23:59:57 31/12/24", "x", "UTC Time  : 23:59:58 31/12/24", "x",
                            "UTC Time  : 23:59:59 31/12/24", "x", "UTC Time  : 00:00:01 01/01/25", "x",
                            "UTC Time  : 00:00:02 01/01/25", "x", "UTC Time  :  0: 0:03 01/01/25", "x",
                            "UTC Time  : 00:00:04 01/01/25", "x"};
    TLineReplay replay;
    QCOMPARE(startFound(replay, lines, startAt), index);
    QCOMPARE(replay.startIndex(), qMax(index, 0)); // none found: the first line
    replay.restart();
    TRecorder rec;
    replay.sendBurst(rec.writer()); // the burst's own time line
    replay.sendBurst(rec.writer()); // its other lines and the next time line
    const int from = qMax(index, 0);
    QCOMPARE(rec.wire(), crlf(lines.mid(from, 3)));
}

namespace {

// Runs of bursts, each a time line and two more lines, one second apart: (first time, count).
using TRuns = QList<std::pair<QTime, int>>;

// "hh:mm:ss" of a second of the day, and back. By hand: QTime's text forms ask the system's
// locale for every line, which costs a millisecond a line on Windows under wine.
QString clockText(int second) {
    second = (second % 86400 + 86400) % 86400;
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(second / 3600) + QLatin1Char(':') + two(second / 60 % 60) + QLatin1Char(':') +
           two(second % 60);
}

std::optional<int> clockSecond(QStringView text) {
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return std::nullopt;
    bool okH = false, okM = false, okS = false;
    const int h = text.mid(0, 2).toInt(&okH), m = text.mid(3, 2).toInt(&okM), s = text.mid(6, 2).toInt(&okS);
    if (!okH || !okM || !okS || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

QStringList bursts(const TRuns &runs) {
    QStringList lines;
    for (const auto &[from, count] : runs) {
        const int first = from.msecsSinceStartOfDay() / 1000;
        for (int s = 0; s < count; ++s)
            lines << QStringLiteral("UTC Time  : %1 01/01/24").arg(clockText(first + s))
                  << QStringLiteral("Sat PRN   : 01,03") << QStringLiteral("Sat level : 5,8");
    }
    return lines;
}

// The start reading every line from the first: the first time line at or after the time,
// counted from the capture's first time around the clock; else the rule for a time before it.
int startByEveryLine(const QStringList &lines, QTime time) {
    const int day = 24 * 3600, target = time.msecsSinceStartOfDay() / 1000;
    int first = -1, firstIndex = -1, last = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const auto t = clockSecond(QStringView(lines.at(i)).mid(12, 8));
        if (!lines.at(i).startsWith(QLatin1String("UTC Time  :")) || !t)
            continue;
        const int second = *t;
        if (first < 0)
            first = second, firstIndex = i;
        last = second;
        if ((second - first + day) % day >= (target - first + day) % day)
            return i;
    }
    if (first >= 0 && (first - target + day) % day < (target - last + day) % day)
        return firstIndex;
    return -1;
}

} // namespace

void TestLineReplay::startAtOverManyIndexStepsFindsTheLineReadingEveryLineWould_data() {
    // Three lines a burst: an index step holds 1,365 bursts and a bit.
    QTest::addColumn<TRuns>("runs");
    QTest::addColumn<QTime>("startAt");
    QTest::addColumn<int>("leading"); // lines without a time before the bursts
    const TRuns hours{{QTime(12, 0), 20000}};
    QTest::newRow("in the first step") << hours << QTime(12, 5, 0) << 0;
    QTest::newRow("in a middle step") << hours << QTime(15, 0, 7) << 0;
    QTest::newRow("a step's own first time") << hours << QTime(12, 0).addSecs(20481 / 3) << 0;
    QTest::newRow("in the last step") << hours << QTime(17, 33, 19) << 0;
    QTest::newRow("beyond the end") << hours << QTime(18, 0, 0) << 0;
    QTest::newRow("before the first time") << hours << QTime(11, 59, 0) << 0;
    QTest::newRow("past midnight") << TRuns{{QTime(22, 0), 20000}} << QTime(1, 2, 3) << 0;
    QTest::newRow("a later day of a capture of days")
        << TRuns{{QTime(12, 0), 86400}, {QTime(12, 0), 3000}} << QTime(11, 59, 59) << 0;
    // A capture glued from two: the times go back in a step, and the end of the first part
    // holds the time sought; the second part would find it later.
    QTest::newRow("where the times go back")
        << TRuns{{QTime(12, 0), 10000}, {QTime(12, 30), 10000}} << QTime(14, 46, 30) << 0;
    QTest::newRow("after the times went back")
        << TRuns{{QTime(12, 0), 10000}, {QTime(12, 30), 10000}} << QTime(15, 0, 0) << 0;
    QTest::newRow("time lines in the last step only")
        << TRuns{{QTime(12, 0), 10}} << QTime(12, 0, 5) << 5 * int(TCapture::IndexStep);
    QTest::newRow("no time lines") << TRuns{} << QTime(12, 0, 0) << 5 * int(TCapture::IndexStep);
}

void TestLineReplay::startAtOverManyIndexStepsFindsTheLineReadingEveryLineWould() {
    QFETCH(TRuns, runs);
    QFETCH(QTime, startAt);
    QFETCH(int, leading);
    const QStringList lines = QStringList(leading, QStringLiteral("Sat level : 5,8")) + bursts(runs);
    const int expected = startByEveryLine(lines, startAt);
    TLineReplay replay;
    QCOMPARE(startFound(replay, lines, startAt), expected);
    if (expected >= 0) // not a vacuous row
        QVERIFY(lines.at(expected).startsWith(QLatin1String("UTC Time  :")));
}

void TestLineReplay::aCaptureChangedOnDiskIsSearchedAfreshForItsStart() {
    // The times the start search learnt of the capture are forgotten when it changes: the
    // start time is found where the new text has it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    rewrite(path, crlf(bursts({{QTime(12, 0), 5000}})), 0);
    TLineReplay replay;
    Corvaine::TReplayOptions options;
    options.startAt = QTime(12, 50, 0);
    replay.setOptions(options);
    replay.load(path);
    QCOMPARE(replay.startIndex(), 3 * 3000);
    rewrite(path, crlf(bursts({{QTime(12, 40), 5000}})), 10);
    TRecorder rec;
    QVERIFY(replay.sendBurst(rec.writer()).captureChanged);
    QCOMPARE(replay.startIndex(), 3 * 600);
    replay.restart();
    rec.writes.clear();
    replay.sendBurst(rec.writer());
    QCOMPARE(rec.wire(), crlf({QStringLiteral("UTC Time  : 12:50:00 01/01/24")}));
}

void TestLineReplay::droppedBurstsAreLeftOutWholeAndTheSameSeedDropsTheSameOnes() {
    const QStringList lines = midnightSeconds(200);
    auto run = [&lines](quint64 seed, double percent) {
        TLineReplay replay;
        replay.setLines(lines);
        Corvaine::TFaultOptions faults;
        faults.seed = seed;
        faults.dropBurstsPercent = percent;
        replay.setFaults(faults);
        replay.restart();
        TRecorder rec;
        int dropped = 0;
        for (int tick = 0; tick < 201; ++tick)
            dropped += replay.sendBurst(rec.writer()).outcome == TBurst::Dropped;
        return std::pair{rec.wire(), dropped};
    };
    const auto [wire, dropped] = run(7, 30);
    QVERIFY2(dropped >= 30 && dropped <= 90, qPrintable(QString::number(dropped)));
    QCOMPARE(run(7, 30).first, wire);
    QVERIFY(run(8, 30).first != wire);
    // What went out is whole bursts of the capture, in order, with some left out: a
    // second's satellite lines go out or stay out together.
    const QStringList sent = TestFiles::splitLines(TextFile::fromAnsi(wire));
    QVERIFY(sent.size() < lines.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        at = lines.indexOf(sent.at(i), at);
        QVERIFY2(at >= 0, qPrintable(sent.at(i)));
        if (sent.at(i).startsWith(QLatin1String("Sat PRN")))
            QCOMPARE(sent.value(i + 1), lines.at(at + 1));
    }
    QCOMPARE(run(1, 100).first, QByteArray());
    QCOMPARE(run(1, 0).first, crlf(lines)); // 201 ticks: the whole capture once
}

void TestLineReplay::silenceLeavesOutTheBurstsDueInItsSpell() {
    TMovingClock clock(QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0), Qt::UTC));
    TLineReplay replay;
    replay.setLines(midnightSeconds(200));
    Corvaine::TFaultOptions faults;
    faults.silenceEveryMinutes = 1;
    faults.silenceSeconds = 5;
    replay.setFaults(faults);
    replay.restart();
    QList<int> silentTicks;
    TRecorder rec;
    for (int second = 0; second < 130; ++second) {
        clock.setSeconds(second);
        const int before = rec.writes.size();
        const TBurst burst = replay.sendBurst(rec.writer());
        if (burst.outcome == TBurst::Silent) {
            QCOMPARE(rec.writes.size(), before);
            silentTicks << second;
        }
    }
    QCOMPARE(silentTicks, (QList<int>{60, 61, 62, 63, 64, 120, 121, 122, 123, 124}));
    // The burst due at second 65 is the 66th: those of the silence are not sent later.
    QVERIFY(rec.wire().contains("UTC Time  : 00:01:05"));
    QVERIFY(!rec.wire().contains("UTC Time  : 00:01:04"));
}

void TestLineReplay::garbageFollowsEveryNthBurstAndEveryOtherOneRunsIntoTheNextLine() {
    auto run = [](quint64 seed) {
        TLineReplay replay;
        replay.setLines(midnightSeconds(20));
        Corvaine::TFaultOptions faults;
        faults.seed = seed;
        faults.garbageEvery = 3;
        replay.setFaults(faults);
        replay.restart();
        TRecorder rec;
        for (int tick = 0; tick < 10; ++tick)
            replay.sendBurst(rec.writer());
        return rec.writes;
    };
    const QList<QByteArray> writes = run(3);
    // Bursts of three lines after the first (a time line alone): the garbage follows
    // bursts 3, 6 and 9, i.e. after 1+3+3 line writes, then after three bursts more each time.
    QList<int> garbageAt;
    for (int i = 0; i < writes.size(); ++i)
        if (!writes.at(i).startsWith("UTC Time") && !writes.at(i).startsWith("Sat"))
            garbageAt << i;
    QCOMPARE(garbageAt, (QList<int>{7, 17, 27}));
    for (int k = 0; k < garbageAt.size(); ++k) {
        QByteArray garbage = writes.at(garbageAt.at(k));
        const bool terminated = k % 2 == 1; // the 2nd is ended by CR LF, the 1st and 3rd are not
        QCOMPARE(garbage.endsWith("\r\n"), terminated);
        if (terminated)
            garbage.chop(2);
        QVERIFY(garbage.size() >= 8 && garbage.size() <= 80);
        QVERIFY(!garbage.contains('\r') && !garbage.contains('\n'));
    }
    QCOMPARE(run(3), writes);
    QVERIFY(run(4) != writes);
}

void TestLineReplay::cutLinesLoseTheirEndAndTheirCrLf() {
    auto run = [](quint64 seed, double percent) {
        TLineReplay replay;
        replay.setLines(midnightSeconds(100));
        Corvaine::TFaultOptions faults;
        faults.seed = seed;
        faults.cutLinesPercent = percent;
        replay.setFaults(faults);
        replay.restart();
        TRecorder rec;
        for (int tick = 0; tick < 100; ++tick)
            replay.sendBurst(rec.writer());
        return rec.writes;
    };
    const QStringList lines = midnightSeconds(100);
    const QList<QByteArray> writes = run(5, 20);
    QCOMPARE(writes.size(), lines.size() - 2); // one write per line: the last burst is not yet out
    int cut = 0;
    for (int i = 0; i < writes.size(); ++i) {
        const QByteArray whole = lines.at(i).toLatin1() + "\r\n";
        if (writes.at(i) == whole)
            continue;
        ++cut;
        QVERIFY(writes.at(i).size() < lines.at(i).size());
        QVERIFY(whole.startsWith(writes.at(i)));
    }
    QVERIFY2(cut >= 30 && cut <= 90, qPrintable(QString::number(cut)));
    QCOMPARE(run(5, 20), writes);
    QVERIFY(run(6, 20) != writes);
    QVERIFY(!run(5, 100).join().contains('\n'));
}

void TestLineReplay::aFailedWriteDoesNotChangeTheFaultsThatFollow() {
    // The same seed gives the same bytes whether or not a write failed on the way: a
    // burst sent again draws the same choices.
    auto options = [] {
        Corvaine::TFaultOptions faults;
        faults.seed = 11;
        faults.dropBurstsPercent = 20;
        faults.cutLinesPercent = 20;
        faults.garbageEvery = 4;
        return faults;
    };
    TLineReplay smooth, bumpy;
    for (TLineReplay *r : {&smooth, &bumpy}) {
        r->setLines(midnightSeconds(60));
        r->setFaults(options());
        r->restart();
    }
    TRecorder a, b;
    for (int tick = 0; tick < 40; ++tick)
        smooth.sendBurst(a.writer());
    b.failAt = 9;
    for (int tick = 0; tick < 40 + 2; ++tick) { // two ticks fail
        if (tick == 6)
            b.failAt = b.calls + 2; // fail again in the middle of a later burst
        bumpy.sendBurst(b.writer());
    }
    QCOMPARE(b.calls - b.writes.size(), 2);
    const QByteArray got = b.wire().left(a.wire().size());
    qsizetype differ = 0;
    while (differ < got.size() && got.at(differ) == a.wire().at(differ))
        ++differ;
    QVERIFY2(got == a.wire(),
             qPrintable(QStringLiteral("from byte %1: %2 / %3")
                            .arg(differ)
                            .arg(QString::fromLatin1(got.mid(differ, 60).toPercentEncoding()),
                                 QString::fromLatin1(a.wire().mid(differ, 60).toPercentEncoding()))));
}

QTEST_GUILESS_MAIN(TestLineReplay)
#include "tst_LineReplay.moc"
