// Which files a load reads, in which order, and how their bytes become lines.
#include "DayStep.h"
#include "Errors.h"
#include "LogAnalysis.h"
#include "LogFiles.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "TextReader.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {
// Gathers the lines that forEachLine hands to its callback. The view does not own its characters,
// so each line is copied with toString before the callback returns. The second callback argument
// is ignored here. Passing a small blockBytes makes even a short file span several blocks.
QStringList walk(const QString &path, qsizetype blockBytes = LogFiles::BlockBytes) {
    QStringList lines;
    LogFiles::forEachLine(
        path, [&](QStringView line, bool) { lines.append(line.toString()); }, blockBytes);
    return lines;
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and its partner then runs once per row, fetching the columns by name. Column names and types in
// QFETCH must therefore match those in addColumn.
class TestLogFiles : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is shared by the tests that use write(); the folder is
    // deleted with it.
    QTemporaryDir FDir;
    // Every call writes the same log.txt, so a path returned earlier names the newest bytes. Walk
    // a file before calling this again.
    QString write(const QByteArray &bytes) {
        const QString path = FDir.filePath(QStringLiteral("log.txt"));
        TextFile::saveBytes(path, bytes);
        return path;
    }

private Q_SLOTS:
    void linesMatchTheOnePieceLoadAtEveryBlockSize_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("UTC Time  : 12:00:00 07/03/16\r\nPDOP      :  3\r\n");
        // Splits into "a", "b", "c", "", "d", "", "e". In blocks of 6 bytes the first block ends
        // between the CR and the LF after "c"; that LF must not add an empty line.
        QTest::newRow("lone CR and lone LF") << QByteArray("a\rb\nc\r\n\r\nd\n\ne");
        QTest::newRow("CR at the very end") << QByteArray("ab\r\ncd\r");
        QTest::newRow("empty lines only") << QByteArray("\r\n\r\n\n\r");
        QTest::newRow("no terminator") << QByteArray("one line");
        // The 50 characters exceed the small block sizes used below, so one line has to be put
        // together from several blocks.
        QTest::newRow("a line longer than a block") << QByteArray("x").repeated(50) + "\r\ny\r\n";
        // The first line with its break is 6 bytes, so in blocks of 6 the second block starts with
        // FF FE. Only the start of the file may be taken for a byte-order mark.
        QTest::newRow("high bytes as ANSI") << QByteArray("caf\xe9\r\n\xff\xfe later\r\n");
        // The length is given because a QByteArray built from a plain literal would stop at the
        // first NUL.
        QTest::newRow("a NUL inside a line") << QByteArray("a\r\nb\0c\r\nd\r\n", 11);
        // The NUL parts the CR from the LF, so the two may not be joined into one line break.
        QTest::newRow("a NUL after a CR") << QByteArray("a\r\0\nb", 5);
        QTest::newRow("a NUL at a line start") << QByteArray("a\r\n\0b\r\n\0\0\r\nc", 13);
        QTest::newRow("nothing") << QByteArray();
    }
    void linesMatchTheOnePieceLoadAtEveryBlockSize() {
        // The walk in blocks must give exactly the lines of the one-piece load.
        QFETCH(QByteArray, bytes);
        const QString path = write(bytes);
        const QStringList expected = TestFiles::loadLines(path);
        for (qsizetype block : {qsizetype(4), qsizetype(5), qsizetype(6), qsizetype(7), qsizetype(11),
                                qsizetype(16), LogFiles::BlockBytes})
            QCOMPARE(walk(path, block), expected);
    }

    void aLargeDayWalksLikeTheOnePieceLoad() {
        QByteArray bytes;
        // The three line breaks take turns: "0\r\n1\r2\n3\r\n" and so on. The numbers give 138,890
        // bytes and the breaks 40,000, so 178,890 in all.
        for (int i = 0; i < 30000; ++i)
            bytes += QByteArray::number(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
        // Makes sure the default block size really is crossed more than once. Should BlockBytes
        // grow too far, the test fails here instead of passing without testing a block border.
        QVERIFY(bytes.size() > 2 * LogFiles::BlockBytes);
        const QString path = write(bytes);
        QCOMPARE(walk(path), TestFiles::loadLines(path));
    }

    void aLineLongerThanTheLongestIsCutAndItsRestSkipped_data() {
        // Garbage without line breaks must not be held whole: the reader hands on the
        // line's first 65,536 characters (64 KiB) and skips to its break.
        constexpr qsizetype longest = 65536;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // 262,144 characters in all. The part to keep is "F" and the part to skip is "x", so a cut
        // even one character late shows up in the comparison.
        const QByteArray lng = QByteArray("F").repeated(longest) + QByteArray("x").repeated(3 * longest);
        const QString cut = QString(longest, u'F');
        QTest::newRow("no line break at all") << lng << QStringList{cut};
        QTest::newRow("ended by CR LF") << "a\r\n" + lng + "\r\nb\r\n" << QStringList{"a", cut, "b"};
        QTest::newRow("ended by a lone CR") << lng + "\rb\r\nc" << QStringList{cut, "b", "c"};
        // The first LF ends the cut line and the second one makes the empty line, so skipping must
        // stop at the first break.
        QTest::newRow("ended by a lone LF") << lng + "\n\nb" << QStringList{cut, "", "b"};
        QTest::newRow("ended by a CR at the end") << lng + "\r" << QStringList{cut};
        QTest::newRow("a NUL in the skipped rest") << lng + QByteArray("\0\r\nb", 4) << QStringList{cut, "b"};
        // The line has 65,537 characters, so just the "y" is dropped.
        QTest::newRow("one character over")
            << "a\n" + QByteArray("F").repeated(longest) + "y\r\nb" << QStringList{"a", cut, "b"};
        // Nothing is cut here, and the break right after the last kept character must not produce
        // an extra empty line.
        QTest::newRow("exactly the longest")
            << QByteArray("F").repeated(longest) + "\r\nb" << QStringList{cut, "b"};
    }
    // Block sizes are chosen against the row lengths. Five blocks of 52,429 are 262,145 bytes,
    // which is the long line plus one break character. Four blocks of 65,537 are 262,148 bytes,
    // which in the CR LF row is "a\r\n", the long line and its CR, leaving the LF to the next
    // block.
    void aLineLongerThanTheLongestIsCutAndItsRestSkipped() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = write(bytes);
        // 52429 and 65537 end a block just after the break of some rows.
        for (qsizetype block : {qsizetype(1000), qsizetype(52429), qsizetype(65537), LogFiles::BlockBytes})
            QCOMPARE(walk(path, block), lines);
        // The same with a byte-order mark, which is decoded as it is read.
        const QString marked = write("\xEF\xBB\xBF" + bytes);
        for (qsizetype block : {qsizetype(1000), qsizetype(52429), LogFiles::BlockBytes})
            QCOMPARE(walk(marked, block), lines);
    }

    void unreadableFilesThrow_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.txt";
        QTest::newRow("a folder") << "folder";
    }
    void unreadableFilesThrow() {
        QFETCH(QString, name);
        // Runs for each row; mkpath also succeeds when the folder is already there.
        QDir(FDir.path()).mkpath("folder");
        const QString path = FDir.filePath(name);
        try {
            walk(path);
            QFAIL("no error");
        } catch (const EFileError &e) {
            // The exception keeps the path as it was passed in, while the message shows it with
            // native separators.
            QCOMPARE(e.path(), path);
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(path))),
                     qPrintable(e.message()));
        }
    }

    void aFileThatOpensButCannotBeReadThrows() {
#ifdef Q_OS_LINUX
        // Reading this process's memory at offset 0 fails after a successful open.
        const QString path = QStringLiteral("/proc/self/mem");
        try {
            walk(path);
            QFAIL("no error");
        } catch (const EFileError &e) {
            // "Cannot read" instead of "Cannot open" tells a failed read from a failed open.
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot read file \"%1\". ").arg(path)),
                     qPrintable(e.message()));
        }
#else
        QSKIP("needs a file that opens but fails to read");
#endif
    }

    void byteOrderMarksDecideTheEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("first"); // the first line; the second is the time line
        // The degree sign tells the encodings apart: it is the single byte B0 in Latin-1 but C2 B0
        // in UTF-8, which would come out as two characters if read as 8-bit text.
        const QString position = QStringLiteral("Position  : 52\u00b030' N");
        const QString text = position + QStringLiteral("\r\nUTC Time  : 12:00:00 07/03/16\r\n");
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << position;
        // These encoders write no byte-order mark by default, so the rows put it in front by hand.
        QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + QByteArray(le(text)) << position;
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + QByteArray(be(text)) << position;
        // Line noise that looks like a mark, before 8-bit lines: kept as the bytes they are.
        QTest::newRow("FF FE noise before 8-bit lines")
            << QByteArray("\xFF\xFE") + text.toLatin1() << QStringLiteral("\u00FF\u00FE") + position;
        QTest::newRow("FE FF noise before 8-bit lines")
            << QByteArray("\xFE\xFF") + text.toLatin1() << QStringLiteral("\u00FE\u00FF") + position;
    }
    void byteOrderMarksDecideTheEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, first);
        const QString path = write(bytes);
        // A block of 4 bytes holds a two-byte mark and just two bytes of text, yet the encoding
        // must come out the same as with a full block.
        for (qsizetype block : {qsizetype(4), LogFiles::BlockBytes})
            QCOMPARE(walk(path, block), (QStringList{first, "UTC Time  : 12:00:00 07/03/16"}));
        // The whole analysis counts the time line behind the noise.
        QCOMPARE(analyseLogs({path}, QString()).timeLines.validTimeLines, 1);
    }

    void aNulIsAnOrdinaryCharacter_data() {
        // Line noise from the serial line: the text goes on after it, marked or not.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A string of length one, not an empty one.
        const QString nul(QChar(0));
        QTest::newRow("inside a line") << "a\r\nb" + nul + "c\r\nd\r\n"
                                       << QStringList{"a", "b" + nul + "c", "d"};
        QTest::newRow("at a line start") << "a\r\n" + nul + "b\r\nc" << QStringList{"a", nul + "b", "c"};
        QTest::newRow("alone on a line") << nul + "\r\n" + nul << QStringList{nul, nul};
        QTest::newRow("as the last character") << "a\r\nb" + nul << QStringList{"a", "b" + nul};
        // The first of the 100 "x" joins the "a" and the NUL on line one, which leaves 99 lines of
        // "x".
        QTest::newRow("before a block of lines") << "a" + nul + QString("x\r\n").repeated(100)
                                                 << QStringList{"a" + nul + "x"} + QStringList(99, "x");
    }
    void aNulIsAnOrdinaryCharacter() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QStringEncoder le(QStringEncoder::Utf16LE);
        // Small blocks put the NUL and what follows it into different reads.
        for (qsizetype block : {qsizetype(4), qsizetype(5), LogFiles::BlockBytes}) {
            QCOMPARE(walk(write(text.toLatin1()), block), lines);
            // Each character takes two bytes here, so a block of 5 also ends in the middle of one:
            // FF FE, 61 00, then 0D without its 00.
            QCOMPARE(walk(write(QByteArray("\xFF\xFE") + QByteArray(le(text))), block), lines);
        }
    }

    void filesSetAsideBesideALogAreNamed() {
        // The monitor moves a day log it cannot continue aside under "<name>.unreadable-<n>".
        QTemporaryDir dir;
        const QString log = dir.filePath("2016-03-07_rx_data.txt");
        // Number 2 is written before number 1 so that the order found below does not just follow
        // creation. The last three names must not match: another day's log, another suffix, and a
        // name that merely contains the log's name.
        for (const char *name : {"2016-03-07_rx_data.txt", "2016-03-07_rx_data.txt.unreadable-2",
                                 "2016-03-07_rx_data.txt.unreadable-1", "2016-03-08_rx_data.txt.unreadable-1",
                                 "2016-03-07_rx_data.txt.rescue-1", "x2016-03-07_rx_data.txt.unreadable-1"})
            TextFile::saveBytes(dir.filePath(name), "x\r\n");
        const QString other = dir.filePath("2016-03-09_rx_data.txt");
        // The result holds one list per path asked for, in the same order, even when that list is
        // empty.
        const QList<QStringList> found = LogFiles::setAsideFiles({log, other, dir.filePath("none/a.txt")});
        QCOMPARE(found.size(), 3);
        QCOMPARE(found[0], (QStringList{dir.filePath("2016-03-07_rx_data.txt.unreadable-1"),
                                        dir.filePath("2016-03-07_rx_data.txt.unreadable-2")}));
        QVERIFY(found[1].isEmpty()); // the next day's log has none, whether or not it exists
        QVERIFY(found[2].isEmpty()); // a folder that does not exist has none
    }

    void readingOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("one name unchanged") << QStringList{" b, a .txt"} << QStringList{" b, a .txt"};
        QTest::newRow("dates ascending")
            << QStringList{"2016-03-09_rx_data.txt", "2016-03-07_rx_data.txt", "2016-03-08_rx_data.txt"}
            << QStringList{"2016-03-07_rx_data.txt", "2016-03-08_rx_data.txt", "2016-03-09_rx_data.txt"};
        // Plain character codes would give "A", "C", "b", since capitals come before small
        // letters.
        QTest::newRow("case ignored")
            << QStringList{"C.txt", "b.txt", "A.txt"} << QStringList{"A.txt", "b.txt", "C.txt"};
        QTest::newRow("a lower-case name sorts by its letter")
            << QStringList{"B.txt", "a.txt"} << QStringList{"a.txt", "B.txt"};
    }
    void readingOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, order);
        QCOMPARE(LogFiles::readingOrder(names), order);
    }

    void pathsResolve_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("relative after the folder") << "2016-03-07_rx_data.txt"
                                                   << "/data/2016-03-07_rx_data.txt";
        QTest::newRow("relative with a subfolder") << "old/x.txt"
                                                   << "/data/old/x.txt";
        QTest::newRow("absolute as it stands") << "/tmp/x.txt"
                                               << "/tmp/x.txt";
#ifdef Q_OS_WIN
        QTest::newRow("drive letter") << "C:x.txt"
                                      << "C:x.txt";
        QTest::newRow("backslash") << "\\\\server\\x.txt"
                                   << "\\\\server\\x.txt";
#else
        // Without drive letters a colon is an ordinary character, so the name is relative and goes
        // after the folder.
        QTest::newRow("a colon is a name here") << "C:x.txt"
                                                << "/data/C:x.txt";
#endif
    }
    void pathsResolve() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(LogFiles::resolve(name, "/data/"), path);
    }

    // The days view's range and a chosen day log: which files are day logs of the folder.
    void dayLogsOfAFolder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The trailing slash is needed because file names are appended directly, here and in the
        // expected paths.
        const QString folder = dir.path() + u'/';
        for (const char *name : {"2016-03-06_rx_data.txt", "2016-03-08_rx_data.txt", "2016-03-10_rx_data.txt",
                                 "2016-03-07_rx_data.txt.unreadable-1", "2016-3-9_rx_data.txt"})
            TextFile::saveBytes(folder + QLatin1String(name), "x\r\n");
        QVERIFY(QDir(folder).mkdir(QStringLiteral("2016-03-09_rx_data.txt"))); // a folder is no log
        // Both ends of the range count, so the 10th is included. The 7th has just a file set
        // aside, the 9th is a folder and a name without zero padding, and the 6th lies before the
        // range, which leaves the 8th and the 10th.
        QCOMPARE(DayStep::dayLogs(folder, QDate(2016, 3, 7), QDate(2016, 3, 10)),
                 (QStringList{folder + "2016-03-08_rx_data.txt", folder + "2016-03-10_rx_data.txt"}));
        // A range whose start lies after its end gives an empty list, not an error.
        QCOMPARE(DayStep::dayLogs(folder, QDate(2016, 3, 11), QDate(2016, 3, 10)), QStringList());

        QCOMPARE(DayStep::dayOfLog(folder + "2016-03-08_rx_data.txt", folder), QDate(2016, 3, 8));
        // Elsewhere, or not named as the monitor names its logs: no day of the folder.
        QTemporaryDir other;
        const QString elsewhere = other.filePath(QStringLiteral("2016-03-08_rx_data.txt"));
        // The file exists and is properly named, so its folder is the one reason for getting no
        // day.
        TextFile::saveBytes(elsewhere, "x\r\n");
        QCOMPARE(DayStep::dayOfLog(elsewhere, folder), std::nullopt);
        QCOMPARE(DayStep::dayOfLog(folder + "2016-3-9_rx_data.txt", folder), std::nullopt);
        QCOMPARE(DayStep::dayOfLog(folder + "2016-03-07_rx_data.txt.unreadable-1", folder), std::nullopt);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_LogFiles.moc"
