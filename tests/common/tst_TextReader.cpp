// The readers' one rule: line ends, byte-order marks, regular files and the longest line.
#include "Errors.h"
#include "TextReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using TextReader::TLine;
using TextReader::TLineSplitter;

namespace {
// Entry i of each list belongs to line i. The defaulted comparison covers all three lists, so one
// QCOMPARE checks text, offsets and cut flags together.
struct TRead {
    QList<QByteArray> lines;
    QList<qint64> starts;
    QList<bool> cuts;
    bool operator==(const TRead &) const = default;
};

// The bytes fed to one splitter in pieces that end at `edges` (ascending offsets).
TRead split(const QByteArray &bytes, const QList<qsizetype> &edges, qsizetype longest) {
    TRead read;
    TLineSplitter<uchar> splitter(longest);
    // The bytes are copied during the call, so nothing here relies on the pointer staying valid
    // afterwards. Returning true asks for the next line.
    auto on = [&](const TLine<uchar> &line) {
        read.lines.append(QByteArray(reinterpret_cast<const char *>(line.text), line.size));
        read.starts.append(line.start);
        read.cuts.append(line.cut);
        return true;
    };
    qsizetype from = 0;
    for (qsizetype edge : edges) {
        // Each piece runs from the last edge up to this one. Equal edges, or an edge at 0, feed an
        // empty piece, which must change nothing.
        splitter.feed(reinterpret_cast<const uchar *>(bytes.constData()) + from, edge - from, on);
        from = edge;
    }
    splitter.feed(reinterpret_cast<const uchar *>(bytes.constData()) + from, bytes.size() - from, on);
    // A last line without a terminator is handed over only here, because until then more of it
    // could still come: in "a\r\nb" that is the b.
    splitter.finish(on);
    return read;
}
} // namespace

class TestTextReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesAreTheSameWhereverThePiecesEnd_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("longest");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<QList<bool>>("cuts");
        using L = QList<QByteArray>;
        using S = QList<qint64>;
        using C = QList<bool>;
        const qsizetype none = TextReader::NoLimit;
        // Starts are byte offsets in the whole input and count the terminators: "ab" and CR LF
        // take bytes 0 to 3, so "cd" starts at 4.
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << none << L{"ab", "cd"} << S{0, 4}
                               << C{false, false};
        QTest::newRow("lone CR") << QByteArray("ab\rcd\r") << none << L{"ab", "cd"} << S{0, 3}
                                 << C{false, false};
        QTest::newRow("lone LF") << QByteArray("ab\ncd\n") << none << L{"ab", "cd"} << S{0, 3}
                                 << C{false, false};
        QTest::newRow("LF CR is two ends")
            << QByteArray("a\n\rb") << none << L{"a", "", "b"} << S{0, 2, 3} << C{false, false, false};
        // The first CR ends "a" at once, since no LF follows it. The second one pairs with the LF
        // to end an empty line that starts at 2, and b starts at 4.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << none << L{"a", "", "b"} << S{0, 2, 4}
                                  << C{false, false, false};
        QTest::newRow("last line without end")
            << QByteArray("a\r\nb") << none << L{"a", "b"} << S{0, 3} << C{false, false};
        // CR LF, LF and CR are three terminators, so three empty lines; nothing follows the last
        // one, so there is no fourth.
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r") << none << L{"", "", ""} << S{0, 2, 3}
                                     << C{false, false, false};
        QTest::newRow("nothing") << QByteArray() << none << L{} << S{} << C{};
        QTest::newRow("a NUL is a character")
            << QByteArray("a\0b\r\n", 5) << none << L{QByteArray("a\0b", 3)} << S{0} << C{false};
        // With a limit of 4, "abcdefgh" is cut to "abcd", but its 8 bytes and CR LF still count,
        // so "xy" starts at 10. The last "abcd" has exactly 4 bytes and is not marked as cut.
        QTest::newRow("a long line cut, its rest skipped")
            << QByteArray("abcdefgh\r\nxy\rabcd") << qsizetype(4) << L{"abcd", "xy", "abcd"} << S{0, 10, 13}
            << C{true, false, false};
        QTest::newRow("one over the longest")
            << QByteArray("abcde\nz") << qsizetype(4) << L{"abcd", "z"} << S{0, 6} << C{true, false};
        // The CR LF after the skipped "ef" must still count as one end. Taken as two, it would add
        // an empty line at 7 before the real one at 8.
        QTest::newRow("a cut line ended by CR LF")
            << QByteArray("abcdef\r\n\nz") << qsizetype(4) << L{"abcd", "", "z"} << S{0, 8, 9}
            << C{true, false, false};
        // The input ends inside the skipped part, and the line is still delivered, once and marked
        // as cut.
        QTest::newRow("a last line over the longest")
            << QByteArray("a\nbcdefgh") << qsizetype(4) << L{"a", "bcde"} << S{0, 2} << C{false, true};
    }
    void linesAreTheSameWhereverThePiecesEnd() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, longest);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<qint64>, starts);
        QFETCH(QList<bool>, cuts);
        const TRead expected{lines, starts, cuts};
        // One piece, every single edge, and every pair of edges: a CR and its LF in different
        // pieces, a line gathered from three.
        QCOMPARE(split(bytes, {}, longest), expected);
        // Both edges run from 0 to the size inclusive, so empty pieces at the start, in the middle
        // and at the end are tried as well. For the 8 bytes of the first row the inner loop makes
        // 45 pairs.
        for (qsizetype a = 0; a <= bytes.size(); ++a) {
            QCOMPARE(split(bytes, {a}, longest), expected);
            for (qsizetype b = a; b <= bytes.size(); ++b)
                QCOMPARE(split(bytes, {a, b}, longest), expected);
        }
        // The whole-text form, without a limit.
        if (longest == TextReader::NoLimit) {
            // forEachLine takes no limit, so only rows without one can be compared. Its callback
            // gets no start or cut flag, which leaves the text alone to check.
            QList<QByteArray> whole;
            TextReader::forEachLine(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(),
                                    [&](const uchar *line, qsizetype size) {
                                        whole.append(QByteArray(reinterpret_cast<const char *>(line), size));
                                    });
            QCOMPARE(whole, lines);
        }
    }

    void utf16TextIsSplitByTheSameRule() {
        const std::u16string text = u"\u00e9a\r\n\u20ac\rb\nlast";
        QStringList lines;
        TLineSplitter<char16_t> splitter;
        auto on = [&](const TLine<char16_t> &line) {
            lines.append(QString(reinterpret_cast<const QChar *>(line.text), line.size));
            return true;
        };
        // Fed a character at a time.
        for (char16_t c : text)
            splitter.feed(&c, 1, on);
        // Nothing ends "last", so it is the fourth line only after this call, and the count below
        // includes it.
        splitter.finish(on);
        QCOMPARE(lines,
                 (QStringList{QString::fromUtf16(u"\u00e9a"), QString::fromUtf16(u"\u20ac"), "b", "last"}));
        QCOMPARE(splitter.lines(), 4);
    }

    void theNextLineStartSaysWhereALineStillOpenBegan() {
        // A reader of a part of a file stops feeding once no line begun in its part is open.
        TLineSplitter<uchar> splitter(4);
        auto on = [](const TLine<uchar> &) { return true; };
        const QByteArray first("ab\r\ncd");
        splitter.feed(reinterpret_cast<const uchar *>(first.constData()), first.size(), on);
        // "ab" and CR LF fill bytes 0 to 3. The "cd" still open began at 4, so that is the answer
        // although 6 bytes have been fed.
        QCOMPARE(splitter.nextLineStart(), 4);
        const QByteArray more("efgh");
        splitter.feed(reinterpret_cast<const uchar *>(more.constData()), more.size(), on);
        // Cut: its rest is skipped, and the next line begins somewhere after what was fed.
        QCOMPARE(splitter.cutLines(), 1);
        // With the line cut, the answer moves from its start at 4 to the end of what was fed, 6 +
        // 4 = 10. A reader of a part would otherwise go on for a line it has already received.
        QCOMPARE(splitter.nextLineStart(), 10);
    }

    void aStopEndsTheFeed() {
        TLineSplitter<uchar> splitter;
        const QByteArray bytes("a\nb\nc\n");
        int seen = 0;
        // The callback returns true for "a" and false for "b", as seen is then 2 and a size is not
        // negative. The feed must stop there, return false and not deliver "c".
        QVERIFY(!splitter.feed(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(),
                               [&](const TLine<uchar> &line) { return ++seen < 2 || line.size < 0; }));
        QCOMPARE(seen, 2);
    }

    void byteOrderMarksNameTheEncoding_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBFUTC") << int(TextReader::TEncoding::Utf8)
                               << qsizetype(3);
        // The length is given so that the zero byte counts: the 2 bytes after the mark are one
        // whole character.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEU\0", 4) << int(TextReader::TEncoding::Utf16LE)
                                   << qsizetype(2);
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0U", 4) << int(TextReader::TEncoding::Utf16BE)
                                   << qsizetype(2);
        // Here the line ends are two bytes wide, like the letters, which agrees with the mark;
        // compare the rows below, where they are single bytes.
        QTest::newRow("UTF-16 LE lines") << QByteArray("\xFF\xFEU\0\r\0\n\0T\0", 10)
                                         << int(TextReader::TEncoding::Utf16LE) << qsizetype(2);
        QTest::newRow("UTF-16 BE lines") << QByteArray("\xFE\xFF\0U\0\r\0\n\0T", 10)
                                         << int(TextReader::TEncoding::Utf16BE) << qsizetype(2);
        // Line noise before an 8-bit day log: its line ends are single bytes.
        QTest::newRow("FF FE noise before 8-bit lines")
            << QByteArray("\xFF\xFEUTC Time  : 12:00:00 07/03/16\r\nPDOP      :  3\r\n")
            << int(TextReader::TEncoding::Ansi) << qsizetype(0);
        QTest::newRow("FE FF noise before 8-bit lines")
            << QByteArray("\xFE\xFFUTC Time  : 12:00:00 07/03/16\r\nPDOP      :  3\r\n")
            << int(TextReader::TEncoding::Ansi) << qsizetype(0);
        // CR and LF straight after the noise fill one two-byte unit, yet they must be seen as two
        // single-byte characters.
        QTest::newRow("FF FE noise before an empty line")
            << QByteArray("\xFF\xFE\r\nUTC") << int(TextReader::TEncoding::Ansi) << qsizetype(0);
        // There is no line end to judge by here, and the answer must still be 8-bit text.
        QTest::newRow("FF FE noise before 8-bit text without a line end")
            << QByteArray("\xFF\xFEUTC Time  : 12:0") << int(TextReader::TEncoding::Ansi) << qsizetype(0);
        // With no text after them, the two bytes are not taken as a mark and stay part of the
        // content, hence length 0.
        QTest::newRow("FF FE alone") << QByteArray("\xFF\xFE") << int(TextReader::TEncoding::Ansi)
                                     << qsizetype(0);
        QTest::newRow("none") << QByteArray("UTC Time") << int(TextReader::TEncoding::Ansi) << qsizetype(0);
        // Two of the three bytes are not a mark, so none of them may be skipped.
        QTest::newRow("half a UTF-8 mark")
            << QByteArray("\xEF\xBB") << int(TextReader::TEncoding::Ansi) << qsizetype(0);
        QTest::newRow("nothing") << QByteArray() << int(TextReader::TEncoding::Ansi) << qsizetype(0);
    }
    void byteOrderMarksNameTheEncoding() {
        QFETCH(QByteArray, head);
        QFETCH(int, encoding);
        QFETCH(qsizetype, length);
        const TextReader::TByteOrderMark mark = TextReader::byteOrderMark(head);
        // The data table holds the encoding as an int, so the result is cast to match.
        QCOMPARE(int(mark.encoding), encoding);
        QCOMPARE(mark.length, length);
    }

    void onlyRegularFilesAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a file") << "file" << false;
        // A missing path is not refused here, so existsButIsNoFile must return false for it and
        // requireRegularFile must not throw.
        QTest::newRow("missing") << "missing" << false; // the open says why
        QTest::newRow("a folder") << "folder" << true;
#ifndef Q_OS_WIN
        QTest::newRow("a pipe") << "pipe" << true;
        QTest::newRow("a device") << "device" << true;
#endif
    }
    void onlyRegularFilesAreRead() {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        QString path = dir.filePath(kind);
        // Each branch makes the thing that its row names; "missing" matches none of them, so
        // nothing is created.
        if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(kind));
#ifndef Q_OS_WIN
        } else if (kind == "pipe") {
            // Opening a pipe for reading normally waits until someone opens it for writing, so a
            // check that did so would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            path = QStringLiteral("/dev/null");
#endif
        }
        // The query and the throwing form below have to agree for each kind.
        QCOMPARE(TextReader::existsButIsNoFile(path), refused);
        try {
            TextReader::requireRegularFile(path);
            // Reached only if nothing was thrown, which is right just for the rows that are not
            // refused; the handler checks the opposite.
            QVERIFY(!refused);
        } catch (const EFileError &e) {
            QVERIFY(refused);
            QCOMPARE(e.path(), path);
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot open file \"")), qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(QLatin1String(TextReader::NoFileReason)), qPrintable(e.message()));
        }
    }
};

// No test here needs a window, so the program runs without a display.
QTEST_GUILESS_MAIN(TestTextReader)
#include "tst_TextReader.moc"
