// The pipeline cuts plain logs into chunks at fixed offsets and finds each chunk's lines
// from one byte before it. Wherever the cuts fall (inside a CR LF, a long line's skipped
// rest, a NUL), the pieces must add up to what the file read start to end gives: the same
// lines, the same records in the same order, the same cut counts, and the first
// unreadable file failing the load in its place.
#include "ChunkPipeline.h"
#include "Errors.h"
#include "LogFiles.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "TextReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {

// What either way of reading a file yields, so that two of them can be compared. The counts start
// at zero: a file that gives no piece compares equal to an empty one.
struct TTotals {
    qint64 lines = 0;
    qint64 cut = 0;
    std::vector<TLineRecord> records;
};

// Returns an empty string when both agree, otherwise the first difference found, with the value
// got ahead of the value wanted.
QString difference(const TTotals &got, const TTotals &want) {
    if (got.lines != want.lines || got.cut != want.cut)
        return QStringLiteral("lines %1/%2, cut %3/%4")
            .arg(got.lines)
            .arg(want.lines)
            .arg(got.cut)
            .arg(want.cut);
    // The sizes must agree before the loop below, which indexes both lists up to the length of the
    // first.
    if (got.records.size() != want.records.size())
        return QStringLiteral("%1 records against %2").arg(got.records.size()).arg(want.records.size());
    for (size_t i = 0; i < got.records.size(); ++i) {
        const TLineRecord &x = got.records[i];
        const TLineRecord &y = want.records[i];
        if (x.kind != y.kind || x.flags != y.flags || x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d)
            return QStringLiteral("record %1 differs").arg(i);
    }
    return QString();
}

// The file read start to end as one decoded text: its lines, each cut to LongestLine,
// parsed in order.
TTotals readWhole(const QString &path) {
    TTotals t;
    TLineParser parser;
    const QString decoded = TextFile::decode(TestFiles::readBytes(path));
    TextFile::forEachLine(QStringView(decoded), [&](QStringView line) {
        ++t.lines;
        // The length is in UTF-16 units of the decoded text, not bytes. A line of exactly
        // LongestLine is left whole and not counted as cut; one unit more and it is.
        if (line.size() > TextReader::LongestLine) {
            ++t.cut;
            line = line.first(TextReader::LongestLine);
        }
        parser.addLine(line.utf16(), line.size(), t.records);
    });
    return t;
}

// The pipeline's pieces, summed per file; the files' pieces must come in reading order.
QList<TTotals> pipelined(const QStringList &paths, qint64 chunkBytes) {
    // One entry for each path from the start, so a file without pieces keeps its place in the
    // list.
    QList<TTotals> totals(paths.size());
    int lastFile = 0;
    forEachParsedPiece(
        paths,
        [&](TParsedPiece &piece) {
            // Equal indexes are normal, since one file may come in many pieces, and an index may
            // be passed over; only a step back is an error. It is thrown because a failed QVERIFY
            // would merely leave the lambda.
            if (piece.fileIndex < lastFile)
                throw std::logic_error("pieces out of order");
            lastFile = piece.fileIndex;
            TTotals &t = totals[piece.fileIndex];
            t.lines += piece.lineCount;
            t.cut += piece.linesCut;
            // Appended as the pieces arrive and never sorted, so pieces swapped within a file show
            // up as differing records.
            t.records.insert(t.records.end(), piece.records.begin(), piece.records.end());
        },
        chunkBytes);
    return totals;
}

// Six lines ending in CR LF, 189 bytes in all for the seconds used here. The second also varies
// the values: burst(6) has PDOP 6 and 3D, burst(8) has PDOP 8 and 2D, since 8 % 4 is 0. The marker
// %2 stands twice and both are filled by one arg().
QByteArray burst(int second) {
    return QStringLiteral("UTC Time  : 12:00:%1 07/03/16\r\n"
                          "Position  : Lat 52 34.5174 N, Lon 012 57.3886 E, Alt  345.9 m\r\n"
                          "PDOP      :  %2\r\n"
                          "Sat PRN   : 11,03,00,15,25,04\r\n"
                          "Sat level : 5,8,0,6,9,%2\r\n"
                          "Fix, Mode : %3 , Fine\r\n")
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(second % 9)
        .arg(second % 4 ? QStringLiteral("3D") : QStringLiteral("2D"))
        .toLatin1();
}

} // namespace

class TestChunkPipeline : public QObject {
    Q_OBJECT

private:
    // The folder lasts as long as the test object and is then removed by QTemporaryDir. Rows of
    // one test write to the same file name, so a row can't count on the file of an earlier one.
    QTemporaryDir FDir;
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = FDir.filePath(name);
        TextFile::saveBytes(path, bytes);
        return path;
    }

private Q_SLOTS:
    void chunksAddUpToTheWholeFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray bursts;
        for (int s = 0; s < 6; ++s)
            bursts += burst(s);
        QTest::newRow("bursts") << bursts;
        // The last "e" has no break after it and runs into the burst, whose first line becomes
        // "eUTC Time  : 12:00:01 07/03/16".
        QTest::newRow("lone CR, lone LF, empty lines") << "a\rb\nc\r\n\r\n\n\r\rd\n\ne" + burst(1);
        QTest::newRow("CR at the very end") << burst(2) + "ab\r";
        QTest::newRow("no terminator") << burst(3) + "Fix, Mode : 3D";
        QTest::newRow("tabs and control bytes")
            << burst(4).replace(' ', '\t') + "\x01\x0b\x0c\r\n" + burst(5);
        // The length is given because a QByteArray built from a plain literal ends at the first
        // NUL; here the 17 bytes include the NUL and the CR LF.
        QTest::newRow("a NUL inside a line") << burst(6) + QByteArray("PDOP   \0   :  2\r\n", 17) + burst(7);
        // The NUL parts the CR from the LF, so the two are not neighbours and can't be taken for
        // one CR LF.
        QTest::newRow("a NUL after a CR") << burst(8) + QByteArray("\r\0\n", 3) + burst(9);
        QTest::newRow("a NUL first") << QByteArray("\0", 1) + burst(10);
        QTest::newRow("a NUL last") << burst(11) + QByteArray("\0", 1);
        QTest::newRow("a NUL at a line start") << burst(12) + QByteArray("\0", 1) + burst(13) + burst(14);
        QTest::newRow("nothing but breaks") << QByteArray("\r\n\r\n\n\r\n\r");
    }
    void chunksAddUpToTheWholeFile() {
        QFETCH(QByteArray, bytes);
        const QString path = write(QStringLiteral("log.txt"), bytes);
        const TTotals whole = readWhole(path);
        // With chunks of 1 byte every CR LF is split. Up to 40 bytes the 63-byte position line
        // always reaches across a cut, while the 16-byte PDOP line may lie within one chunk.
        for (qint64 chunk = 1; chunk <= 40; ++chunk) {
            const QString diff = difference(pipelined({path}, chunk).value(0), whole);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("chunks of %1: %2").arg(chunk).arg(diff)));
        }
        QVERIFY(difference(pipelined({path}, ChunkBytes).value(0), whole).isEmpty());
    }

    void longLinesAreCutWhereverTheChunksFall_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cut");
        const qsizetype longest = TextReader::LongestLine;
        // Four times LongestLine: the F's are just the part that is kept, the x's the rest to be
        // skipped. That rest is long enough for a chunk of about LongestLine to lie wholly inside
        // it, seeing neither the line's start nor its end.
        const QByteArray lng = QByteArray("F").repeated(longest) + QByteArray("x").repeated(3 * longest);
        QTest::newRow("no line break at all") << lng << 1;
        QTest::newRow("ended by CR LF") << burst(1) + lng + "\r\n" + burst(2) << 1;
        QTest::newRow("ended by a lone CR") << lng + "\r" + burst(3) << 1;
        QTest::newRow("a NUL in the skipped rest") << lng + QByteArray("\0\r\n", 3) + burst(4) << 1;
        // A NUL ends no line, so the burst's time line still belongs to the long line and is
        // skipped with it; the burst's other five lines are read.
        QTest::newRow("a NUL just past the longest")
            << QByteArray("F").repeated(longest + 1) + QByteArray("\0", 1) + burst(5) << 1;
        QTest::newRow("exactly the longest") << QByteArray("F").repeated(longest) + "\r\n" + burst(6) << 0;
        QTest::newRow("one over the longest")
            << QByteArray("F").repeated(longest + 1) + "\r\n" + burst(7) << 1;
        QTest::newRow("one over, at the end") << burst(8) + QByteArray("F").repeated(longest + 1) << 1;
        QTest::newRow("two long lines") << lng + "\n" + lng + "\r\n" + burst(9) << 2;
    }
    void longLinesAreCutWhereverTheChunksFall() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cut);
        const QString path = write(QStringLiteral("long.txt"), bytes);
        const TTotals whole = readWhole(path);
        // Checks the reference itself first, since a cut missed by both ways would otherwise pass
        // as agreement.
        QCOMPARE(whole.cut, cut);
        // The sizes near LongestLine put the first cut around the end of a long line that opens
        // the file. For one character over the longest, LongestLine + 1 ends a chunk just before
        // the CR and LongestLine + 3 just after the LF. A braced list in a range-for needs
        // elements of one type, hence the qint64() around the plain numbers.
        for (qint64 chunk : {qint64(997), qint64(4096), TextReader::LongestLine - 1, TextReader::LongestLine,
                             TextReader::LongestLine + 1, TextReader::LongestLine + 3, ChunkBytes}) {
            const QString diff = difference(pipelined({path}, chunk).value(0), whole);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("chunks of %1: %2").arg(chunk).arg(diff)));
        }
    }

    void filesOfEveryKindInOrder() {
        QByteArray bursts;
        for (int s = 0; s < 40; ++s)
            bursts += burst(s);
        const QString text = QString::fromLatin1(bursts);
        // FF FE is the byte order mark of little-endian UTF-16; each unit of the text after it
        // takes two bytes.
        QByteArray utf16("\xff\xfe", 2);
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        // Plain, with a UTF-8 mark, empty, with a NUL, UTF-16, and plain again: the last must come
        // out right after all the kinds before it, and the empty one must not shift the indexes of
        // those behind it.
        const QStringList paths = {write(QStringLiteral("a.txt"), bursts),
                                   write(QStringLiteral("b.txt"), "\xef\xbb\xbf" + bursts),
                                   write(QStringLiteral("c.txt"), QByteArray()),
                                   write(QStringLiteral("d.txt"), burst(1) + QByteArray("\0", 1) + burst(2)),
                                   write(QStringLiteral("e.txt"), utf16),
                                   write(QStringLiteral("f.txt"), bursts)};
        for (qint64 chunk : {qint64(7), qint64(100), ChunkBytes}) {
            const QList<TTotals> totals = pipelined(paths, chunk);
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const QString diff = difference(totals[i], readWhole(paths[i]));
                QVERIFY2(
                    diff.isEmpty(),
                    qPrintable(QStringLiteral("chunks of %1, file %2: %3").arg(chunk).arg(paths[i], diff)));
            }
            // Five records from the six lines of a burst: one line gives none.
            QCOMPARE(totals[0].records.size(), size_t(40 * 5));
            QCOMPARE(totals[4].records.size(), totals[0].records.size());
            // The NUL makes the second time line one of no kind; every line after it is read.
            QCOMPARE(totals[3].lines, 12);
            QCOMPARE(totals[3].records.size(), size_t(9));
        }
    }

    void theFirstUnreadableFileFailsInItsPlace() {
        QByteArray bursts;
        for (int s = 0; s < 40; ++s)
            bursts += burst(s);
        const QString good = write(QStringLiteral("good.txt"), bursts);
        const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
        // One path does not exist, the other exists but is a folder; both must fail the load.
        for (const QString &bad : {missing, FDir.path()}) {
            // Declared outside the try block, so the pieces seen before the error can still be
            // checked after it.
            QList<int> seen;
            try {
                // The readable file stands on both sides of the bad one, as index 0 and index 2,
                // so a piece from behind the failure can be told from one before it. Its 40 bursts
                // are 7560 bytes, or 119 chunks of 64.
                forEachParsedPiece(
                    {good, bad, good}, [&](TParsedPiece &piece) { seen.append(piece.fileIndex); }, 64);
                QFAIL("no error");
            } catch (const EFileError &e) {
                // The message is expected to hold the path with the platform's own separators, so
                // the path is converted before the search.
                QVERIFY2(e.message().contains(QDir::toNativeSeparators(bad)), qPrintable(e.message()));
            }
            // Every piece of the file before it was folded, none after it.
            QVERIFY(seen.size() > 10);
            // all_of is also true for an empty list; the size check above keeps this from passing
            // on no pieces at all.
            QVERIFY(std::all_of(seen.begin(), seen.end(), [](int f) { return f == 0; }));
        }
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestChunkPipeline)
#include "tst_ChunkPipeline.moc"
