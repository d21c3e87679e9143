// The reader table for every reader of text files: one set of files, read by the text-file
// load, the analysis (in blocks and in chunks read side by side), the monitor's day log and
// the emulator's capture. Each must find the same lines: CR LF, a lone CR or LF ends a line
// (also across the edges of what is read at a time), a byte-order mark decides the encoding,
// and a line over the longest is cut (or, for the day log, makes the file one not to continue).
#include "Capture.h"
#include "ChunkPipeline.h"
#include "DayCount.h"
#include "DayLog.h"
#include "LogFiles.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "TextReader.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Tessmoor;

namespace {
QString pdop(int n) {
    return QStringLiteral("PDOP      :  %1").arg(n);
}

// A line as the readers with a limit hand it on.
QString cut(const QString &line) {
    return line.left(TextReader::LongestLine);
}
} // namespace

class TestReaders : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = FDir.filePath(name);
        TextFile::saveBytes(path, bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        Clock::setSource([] { return QDateTime(QDate(2016, 3, 7), QTime(12, 0), QTimeZone::utc()); });
    }
    void cleanupTestCase() { Clock::setSource({}); }

    void everyReaderFindsTheSameLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines"); // whole, as the text-file load gives them
        const QByteArray lng = QByteArray("PDOP      :  6") + QByteArray(TextReader::LongestLine, 'x');
        QTest::newRow("CR LF") << QByteArray("PDOP      :  1\r\nPDOP      :  2\r\n")
                               << QStringList{pdop(1), pdop(2)};
        QTest::newRow("lone CR and lone LF") << QByteArray("PDOP      :  1\rPDOP      :  2\nPDOP      :  3")
                                             << QStringList{pdop(1), pdop(2), pdop(3)};
        QTest::newRow("empty lines and a CR at the end")
            << QByteArray("\r\n\r\nPDOP      :  4\n\r") << QStringList{"", "", pdop(4), ""};
        QTest::newRow("LF CR is two line ends")
            << QByteArray("PDOP      :  1\n\rPDOP      :  2") << QStringList{pdop(1), "", pdop(2)};
        QTest::newRow("a NUL inside a line") << QByteArray("PDOP      :  1\0x\r\nPDOP      :  2\r\n", 34)
                                             << QStringList{pdop(1) + QChar(0) + "x", pdop(2)};
        const QString text = pdop(5) + "\r\n" + pdop(7) + "\r" + pdop(8) + "\n";
        const QStringList marked{pdop(5), pdop(7), pdop(8)};
        QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + text.toUtf8() << marked;
        QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-16 LE mark") << "\xFF\xFE" + QByteArray(le(text)) << marked;
        QTest::newRow("UTF-16 BE mark") << "\xFE\xFF" + QByteArray(be(text)) << marked;
        // Two bytes of line noise that look like a mark, before 8-bit lines: read as they are.
        const QString noise = QStringLiteral("\u00FF\u00FE"), reversed = QStringLiteral("\u00FE\u00FF");
        QTest::newRow("FF FE noise at the start")
            << "\xFF\xFE" + text.toLatin1() << QStringList{noise + pdop(5), pdop(7), pdop(8)};
        QTest::newRow("FE FF noise at the start")
            << "\xFE\xFF" + text.toLatin1() << QStringList{reversed + pdop(5), pdop(7), pdop(8)};
        QTest::newRow("a line over the longest") << "PDOP      :  1\r\n" + lng + "\r\nPDOP      :  7\r\n"
                                                 << QStringList{pdop(1), QString::fromLatin1(lng), pdop(7)};
        QTest::newRow("a last line over the longest, without end")
            << "PDOP      :  1\n" + lng << QStringList{pdop(1), QString::fromLatin1(lng)};
    }
    void everyReaderFindsTheSameLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        bool tooLong = false;
        QStringList cutLines;
        QList<int> pdops;
        for (const QString &line : lines) {
            tooLong = tooLong || line.size() > TextReader::LongestLine;
            cutLines.append(cut(line));
            if (line.startsWith(QLatin1String("PDOP      : ")))
                pdops.append(line.mid(12, 2).trimmed().toInt());
        }
        const QString path = write(QStringLiteral("log.txt"), bytes);

        // The text-file load (whole, no limit).
        QCOMPARE(TestFiles::loadLines(path), lines);

        // The analysis in blocks, a CR and its LF in different blocks at some sizes.
        for (qsizetype block :
             {qsizetype(4), qsizetype(5), qsizetype(7), qsizetype(16), LogFiles::BlockBytes}) {
            QStringList read;
            qint64 cuts = 0;
            LogFiles::forEachLine(
                path,
                [&](QStringView line, bool isCut) {
                    read.append(line.toString());
                    cuts += isCut;
                },
                block);
            QCOMPARE(read, cutLines);
            QCOMPARE(cuts, qint64(tooLong));
        }

        // The analysis in chunks read side by side: every line once, each PDOP in order.
        for (qint64 chunk : {qint64(1), qint64(2), qint64(3), qint64(5), qint64(17), ChunkBytes}) {
            qint64 count = 0, cuts = 0;
            QList<int> values;
            forEachParsedPiece(
                {path},
                [&](TParsedPiece &piece) {
                    count += piece.lineCount;
                    cuts += piece.linesCut;
                    for (const TLineRecord &r : piece.records)
                        if (r.kind == TLineRecord::Pdop)
                            values.append(r.a);
                },
                chunk);
            QCOMPARE(count, qint64(lines.size()));
            QCOMPARE(cuts, qint64(tooLong));
            QCOMPARE(values, pdops);
        }

        // The monitor's day log: continued line for line, or not at all with a line over the
        // longest (no line it receives is that long).
        const QString dayLog = write(DayCount::dayLogName(DayCount::wholeDays(UtcNow())), bytes);
        Cardwyn::TDayLog log(FDir.path());
        log.open();
        QCOMPARE(log.lines().toStringList(), tooLong ? QStringList() : lines);
        QFile::remove(dayLog);

        // The emulator's capture.
        Corvaine::TCapture capture;
        QVERIFY(capture.load(path));
        QStringList captured;
        for (qsizetype i = 0; i < capture.size(); ++i)
            captured.append(capture.line(i));
        QCOMPARE(captured, cutLines);
    }
};

QTEST_GUILESS_MAIN(TestReaders)
#include "tst_Readers.moc"
