// The replay's burst cutting and capture loading, without a port: the writer records
// what would go on the wire.
#include "LineReplay.h"

#include "Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
                throw EError(QStringLiteral("COM Port Error: write failed"));
            writes.append(bytes);
        };
    }
    QByteArray wire() const { return writes.join(); }
};

QByteArray crlf(const QStringList &lines) {
    QByteArray out;
    for (const QString &l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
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
        const auto shown = replay.sendBurst(rec.writer());
        QVERIFY2(shown.has_value(), qPrintable(QStringLiteral("tick %1").arg(tick)));
        QCOMPARE(*shown, labels.at(tick));
        QCOMPARE(rec.wire(), crlf(bursts.at(tick)));
        QCOMPARE(rec.writes.size(), bursts.at(tick).size()); // one write per line
    }
}

void TestLineReplay::anEmptyListSendsNothingAndFailsTheTick() {
    TLineReplay replay;
    TRecorder rec;
    QVERIFY(!replay.sendBurst(rec.writer()).has_value());
    QCOMPARE(rec.calls, 0);
    QCOMPARE(replay.lineIndex(), 0);
}

void TestLineReplay::aFailedWriteKeepsTheUnsentLineForTheNextTick() {
    TLineReplay replay;
    replay.setLines({"a", "b", "c", "UTC 1", "d", "UTC 2"});
    TRecorder failing;
    failing.failAt = 3; // "c"
    QVERIFY(!replay.sendBurst(failing.writer()).has_value());
    QCOMPARE(failing.wire(), crlf({"a", "b"}));
    QCOMPARE(replay.lineIndex(), 2);

    TRecorder next;
    QCOMPARE(replay.sendBurst(next.writer()), std::optional<QString>(QStringLiteral("UTC 1")));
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
    QVERIFY(!replay.sendBurst(closed.writer()).has_value());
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
    QVERIFY(replay.lines().isEmpty());
    QCOMPARE(replay.lineIndex(), 0);
    replay.load(dir.path()); // a folder cannot be read as a file
    QVERIFY(replay.lines().isEmpty());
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
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestLineReplay::aCaptureLoadsByItsByteOrderMarkAndAnyLineBreak() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELKORTX90L5B.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TLineReplay replay;
    replay.load(path);
    QCOMPARE(replay.lines(), lines);
}

QTEST_GUILESS_MAIN(TestLineReplay)
#include "tst_LineReplay.moc"
