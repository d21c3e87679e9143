// Which files a load reads, in which order, and how their bytes become lines.
#include "LogFiles.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

using namespace Tessmoor;

namespace {
QStringList walk(QByteArrayView bytes, qsizetype chunkBytes = LogFiles::ChunkBytes) {
    QStringList lines;
    LogFiles::forEachLine(bytes, [&](QStringView line) { lines.append(line.toString()); }, chunkBytes);
    return lines;
}
} // namespace

class TestLogFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesMatchTheTextFileSplitAtEveryChunkSize_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("UTC Time  : 12:00:00 07/03/16\r\nPDOP      :  3\r\n");
        QTest::newRow("lone CR and lone LF") << QByteArray("a\rb\nc\r\n\r\nd\n\ne");
        QTest::newRow("CR at the very end") << QByteArray("ab\r\ncd\r");
        QTest::newRow("empty lines only") << QByteArray("\r\n\r\n\n\r");
        QTest::newRow("no terminator") << QByteArray("one line");
        QTest::newRow("high bytes as ANSI") << QByteArray("caf\xe9\r\n\xff\xfe later\r\n");
        QTest::newRow("nothing") << QByteArray();
    }
    void linesMatchTheTextFileSplitAtEveryChunkSize() {
        // The chunked walk must give exactly the lines of the one-piece load.
        QFETCH(QByteArray, bytes);
        const QStringList expected = TextFile::splitLines(TextFile::decode(bytes));
        for (qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5),
                                qsizetype(8), LogFiles::ChunkBytes})
            QCOMPARE(walk(bytes, chunk), expected);
    }

    void chunksNeverCutACrLfPair() {
        const QByteArray bytes("ab\r\ncd\r\n");
        QCOMPARE(LogFiles::chunkEnd(bytes, 0, 2), 4);
        QCOMPARE(LogFiles::chunkEnd(bytes, 0, 3), 4);
        QCOMPARE(LogFiles::chunkEnd(bytes, 0, 4), 8);
        QCOMPARE(LogFiles::chunkEnd(bytes, 4, 100), 8);
    }

    void aLargeDayWalksLikeTheOnePieceLoad() {
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += QByteArray::number(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
        QVERIFY(bytes.size() > LogFiles::ChunkBytes);
        QCOMPARE(walk(bytes), TextFile::splitLines(TextFile::decode(bytes)));
    }

    void byteOrderMarksDecideTheEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("Position  : 52\u00b030' N\r\nUTC Time  : 12:00:00 07/03/16\r\n");
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + QByteArray(le(text));
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + QByteArray(be(text));
    }
    void byteOrderMarksDecideTheEncoding() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(walk(bytes),
                 (QStringList{QStringLiteral("Position  : 52\u00b030' N"), "UTC Time  : 12:00:00 07/03/16"}));
    }

    void nulEndsTheText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ANSI") << QByteArray("a\r\nb\0c\r\nd\r\n", 11);
        QStringEncoder le(QStringEncoder::Utf16LE);
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + QByteArray(le(QStringView(u"a\r\nb\0c\r\nd\r\n", 11)));
    }
    void nulEndsTheText() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(walk(bytes), (QStringList{"a", "b"}));
    }

    void readingOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("one name unchanged") << QStringList{" b, a .txt"} << QStringList{" b, a .txt"};
        QTest::newRow("dates ascending")
            << QStringList{"2016-03-09_rx_data.txt", "2016-03-07_rx_data.txt", "2016-03-08_rx_data.txt"}
            << QStringList{"2016-03-07_rx_data.txt", "2016-03-08_rx_data.txt", "2016-03-09_rx_data.txt"};
        QTest::newRow("case ignored") << QStringList{"C.txt", "b.txt", "A.txt"}
                                      << QStringList{"A.txt", "b.txt", "C.txt"};
        QTest::newRow("a lower-case name sorts by its letter") << QStringList{"B.txt", "a.txt"}
                                                                   << QStringList{"a.txt", "B.txt"};
    }
    void readingOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, order);
        QCOMPARE(LogFiles::readingOrder(names), order);
    }

    void pathsResolve_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("relative after the folder") << "2016-03-07_rx_data.txt" << "/data/2016-03-07_rx_data.txt";
        QTest::newRow("relative with a subfolder") << "old/x.txt" << "/data/old/x.txt";
        QTest::newRow("absolute as it stands") << "/tmp/x.txt" << "/tmp/x.txt";
#ifdef Q_OS_WIN
        QTest::newRow("drive letter") << "C:x.txt" << "C:x.txt";
        QTest::newRow("backslash") << "\\\\server\\x.txt" << "\\\\server\\x.txt";
#else
        QTest::newRow("a colon is a name here") << "C:x.txt" << "/data/C:x.txt";
#endif
    }
    void pathsResolve() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(LogFiles::resolve(name, "/data/"), path);
    }
};

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_LogFiles.moc"
