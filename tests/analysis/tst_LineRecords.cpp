// A day log's bytes are parsed as they stand where ANSI is Latin-1, and as decoded text
// otherwise (a file with a byte-order mark, or the system code page). Both must give
// the same lines and records, also on garbage: checked here on generated logs with
// malformed lines and on bytes mutated at random. Also the days table's one pipeline for
// many files against loading each alone.
#include "Errors.h"
#include "LineRecords.h"
#include "LogAnalysis.h"
#include "TextFile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {

// A receiver's output from rxgen: `hours` of bursts, with malformed lines.
QByteArray generated(int hours, bool controlMode, quint32 seed) {
    QStringList arguments = {QStringLiteral("--start"),        QStringLiteral("2016-03-07T23:00:00"),
                             QStringLiteral("--duration"),     QStringLiteral("%1h").arg(hours),
                             QStringLiteral("--out"),          QStringLiteral("-"),
                             QStringLiteral("--seed"),         QString::number(seed),
                             QStringLiteral("--malformed"),    QStringLiteral("0.05"),
                             QStringLiteral("--drop-seconds"), QStringLiteral("0.01")};
    if (controlMode)
        arguments.append(QStringLiteral("--control-mode"));
    QProcess rxgen;
    rxgen.start(QStringLiteral(RXGEN_EXE), arguments);
    if (!rxgen.waitForFinished(60000) || rxgen.exitCode() != 0)
        return {};
    return rxgen.readAllStandardOutput();
}

// Bytes changed at random, mostly into the characters the rules look at, and into bytes
// above 127 whose Latin-1 characters must match no rule.
void mutate(QByteArray &bytes, double rate, quint32 seed) {
    static const char Alphabet[] = "0123456789 ,;:\"+-\t\r\n\x01\x1f\x7f\x80\xa0\xff"
                                   "FCUPS 3D 2D Fine Control Coarse";
    QRandomGenerator random(seed);
    const qsizetype changes = qsizetype(double(bytes.size()) * rate);
    for (qsizetype i = 0; i < changes; ++i) {
        const qsizetype at = random.bounded(bytes.size());
        bytes[at] = random.bounded(4) == 0 ? char(random.bounded(256))
                                           : Alphabet[random.bounded(int(sizeof Alphabet - 1))];
    }
}

struct TParsed {
    QList<qsizetype> lineLengths;
    std::vector<TLineRecord> records;
};

template <class Char> TParsed parse(const Char *text, qsizetype size) {
    TParsed parsed;
    TLineParser parser;
    TextFile::forEachLine(text, size, [&](const Char *line, qsizetype length) {
        parsed.lineLengths.append(length);
        parser.addLine(line, length, parsed.records);
    });
    return parsed;
}

bool sameRecords(const std::vector<TLineRecord> &a, const std::vector<TLineRecord> &b, QString &difference) {
    if (a.size() != b.size()) {
        difference = QStringLiteral("%1 records against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const TLineRecord &x = a[i];
        const TLineRecord &y = b[i];
        if (x.kind != y.kind || x.flags != y.flags || x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d) {
            difference = QStringLiteral("record %1: kind %2/%3, flags %4/%5, a %6/%7, b %8/%9, c %10/%11")
                             .arg(i)
                             .arg(x.kind)
                             .arg(y.kind)
                             .arg(x.flags)
                             .arg(y.flags)
                             .arg(x.a)
                             .arg(y.a)
                             .arg(x.b)
                             .arg(y.b)
                             .arg(x.c)
                             .arg(y.c);
            return false;
        }
    }
    return true;
}

} // namespace

class TestLineRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lists of digits and commas only are read in one walk; a blank before the list sends
    // the same items through the general comma-list rule, which must agree.
    void plainListsReadAsTheGeneralRule_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("entries");
        QTest::newRow("as written") << QByteArray("11,03,00,15,25,04") << 6;
        QTest::newRow("levels") << QByteArray("5,8,0,6,9,1") << 6;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("a lone comma") << QByteArray(",") << 2;
        QTest::newRow("empty items") << QByteArray(",1,,2,") << 5;
        QTest::newRow("largest 32-bit value") << QByteArray("2147483647,4") << 2;
        QTest::newRow("one beyond") << QByteArray("2147483648,4") << 2;
        QTest::newRow("twenty digits") << QByteArray("99999999999999999999,12") << 2;
        QTest::newRow("leading zeros") << QByteArray("0000000000000000000007,0") << 2;
    }
    void plainListsReadAsTheGeneralRule() {
        QFETCH(QByteArray, list);
        QFETCH(int, entries);
        for (const QByteArray &label : {QByteArray("Sat PRN   : "), QByteArray("Sat level : ")}) {
            const TParsed plain = parse(reinterpret_cast<const uchar *>((label + list).constData()),
                                        label.size() + list.size());
            const QString general = QString::fromLatin1(label + " " + list);
            const TParsed viaRule = parse(QStringView(general).utf16(), general.size());
            QCOMPARE(plain.records.size(), size_t(1));
            QCOMPARE(plain.records[0].a, entries);
            QString difference;
            QVERIFY2(sameRecords(plain.records, viaRule.records, difference), qPrintable(difference));
            QCOMPARE(plain.records[0].d, viaRule.records[0].d);
        }
    }

    // The words of a fix-and-mode line are found anywhere after its key, sixteen places at
    // a time in a short line and one by one in a long one; as bytes and as UTF-16 text.
    void fixModeWordsAnywhere_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("fix");  // 0 none, 1 2D, 2 3D
        QTest::addColumn<int>("mode"); // 0 inactive, 1 coarse, 2 fine or control
        QTest::newRow("as written") << "Fix, Mode : 3D , Fine" << 2 << 2;
        QTest::newRow("right after the key") << "Fix, Mode3D2DCoarse" << 2 << 1;
        QTest::newRow("past the first sixteen places") << "Fix, Mode : ..............3D , Contro" << 2 << 0;
        QTest::newRow("a word cut by the end") << "Fix, Mode : 2D , Fin" << 1 << 0;
        QTest::newRow("a word at the very end") << "Fix, Mode : 2D , Control" << 1 << 2;
        QTest::newRow("case matters") << "Fix, Mode : 3d , fine" << 0 << 0;
        QTest::newRow("a long line, its words at the end")
            << "Fix, Mode : " + QString(40, u'.') + "3D Coarse" << 2 << 1;
        QTest::newRow("a long line, a word cut by its end")
            << "Fix, Mode : " + QString(40, u'.') + "Fin" << 0 << 0;
        // In UTF-16 the low byte of U+0146 is 'F': no word may be found in it.
        QTest::newRow("a character beyond Latin-1")
            << QString::fromUtf8("Fix, Mode : 3D , \u0146ine") << 2 << 0;
    }
    void fixModeWordsAnywhere() {
        QFETCH(QString, line);
        QFETCH(int, fix);
        QFETCH(int, mode);
        const int flags = fix | mode << 2;
        const TParsed text = parse(QStringView(line).utf16(), line.size());
        QCOMPARE(text.records.size(), size_t(1));
        QCOMPARE(int(text.records[0].flags), flags);
        if (line.size() == line.toLatin1().size() && line == QString::fromLatin1(line.toLatin1())) {
            const QByteArray bytes = line.toLatin1();
            const TParsed latin1 = parse(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
            QCOMPARE(latin1.records.size(), size_t(1));
            QCOMPARE(int(latin1.records[0].flags), flags);
        }
    }

    void bytesAndTextGiveTheSameRecords_data() {
        QTest::addColumn<bool>("controlMode");
        QTest::addColumn<double>("mutationRate");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("malformed lines") << false << 0.0 << 1u;
        QTest::newRow("control mode, malformed lines") << true << 0.0 << 2u;
        QTest::newRow("one byte in a thousand changed") << false << 0.001 << 3u;
        QTest::newRow("one byte in fifty changed") << false << 0.02 << 4u;
        QTest::newRow("control mode, one byte in ten changed") << true << 0.1 << 5u;
    }
    void bytesAndTextGiveTheSameRecords() {
        QFETCH(bool, controlMode);
        QFETCH(double, mutationRate);
        QFETCH(quint32, seed);
        QByteArray bytes = generated(1, controlMode, seed);
        QVERIFY(bytes.size() > 100000);
        mutate(bytes, mutationRate, seed);
        const QString text = QString::fromLatin1(bytes);

        const TParsed fromBytes = parse(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
        const TParsed fromText = parse(QStringView(text).utf16(), text.size());
        QCOMPARE(fromBytes.lineLengths, fromText.lineLengths);
        QString difference;
        QVERIFY2(sameRecords(fromBytes.records, fromText.records, difference), qPrintable(difference));
        // Not a vacuous comparison: the lines were read as their kinds.
        QVERIFY(fromBytes.records.size() > 1000);
    }

    // A whole load of an unmarked file (read as bytes) against the same text in UTF-16
    // with a byte-order mark (read decoded).
    void anUnmarkedAndAMarkedFileGiveTheSameAnalysis_data() {
        QTest::addColumn<double>("mutationRate");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("malformed lines") << 0.0 << 11u;
        QTest::newRow("one byte in two hundred changed") << 0.005 << 12u;
    }
    void anUnmarkedAndAMarkedFileGiveTheSameAnalysis() {
        QFETCH(double, mutationRate);
        QFETCH(quint32, seed);
        QByteArray bytes = generated(2, false, seed);
        QVERIFY(!bytes.isEmpty());
        mutate(bytes, mutationRate, seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + u'/';
        TextFile::saveBytes(folder + QStringLiteral("ansi.txt"), bytes);
        const QString text = QString::fromLatin1(bytes);
        QByteArray utf16("\xff\xfe", 2);
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        TextFile::saveBytes(folder + QStringLiteral("utf16.txt"), utf16);

        const TAnalysisResult a = analyseLogs({QStringLiteral("ansi.txt")}, folder);
        const TAnalysisResult b = analyseLogs({QStringLiteral("utf16.txt")}, folder);
        QVERIFY(a.lineCount > 7 * 3600);
        QCOMPARE(a.lineCount, b.lineCount);
        for (int kind = 0; kind < TReadWarning::KindCount; ++kind) {
            QCOMPARE(a.warnings[kind].count, b.warnings[kind].count);
            QCOMPARE(a.warnings[kind].firstLine, b.warnings[kind].firstLine);
        }
        QCOMPARE(a.notes, b.notes);
        QCOMPARE(a.summary, b.summary);
        QCOMPARE(a.controlMode, b.controlMode);
        QVERIFY(a.firstDay == b.firstDay && a.lastDay == b.lastDay);
        for (int s = 0; s < SeriesCount; ++s) {
            QCOMPARE(a.series[s].size(), b.series[s].size());
            QVERIFY(!a.series[s].isEmpty());
            for (qsizetype i = 0; i < a.series[s].size(); ++i)
                QVERIFY2(a.series[s][i].x == b.series[s][i].x && a.series[s][i].y == b.series[s][i].y,
                         qPrintable(QStringLiteral("series %1, point %2").arg(s).arg(i)));
        }
        QCOMPARE(a.timeLines.validTimeLines, b.timeLines.validTimeLines);
        QCOMPARE(a.timeLines.loggedMinutes, b.timeLines.loggedMinutes);
        QCOMPARE(a.timeLines.longestInside, b.timeLines.longestInside);
        QCOMPARE(a.timeLines.events, b.timeLines.events);
    }

    // The days table reads its files through one pipeline, each folded alone: each result
    // is the one a load of that file alone gives, an empty file's included.
    void eachLogAloneMatchesLoadingItAlone() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + u'/';
        const QStringList paths = {folder + QStringLiteral("a.txt"), folder + QStringLiteral("b.txt"),
                                   folder + QStringLiteral("c.txt")};
        TextFile::saveBytes(paths[0], generated(1, false, 21));
        TextFile::saveBytes(paths[1], QByteArray());
        TextFile::saveBytes(paths[2], generated(1, true, 22));
        const QList<TAnalysisResult> each = analyseEachLog(paths);
        QCOMPARE(each.size(), paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const TAnalysisResult alone = analyseLogs({paths[i]}, QString());
            QCOMPARE(each[i].lineCount, alone.lineCount);
            QCOMPARE(each[i].notes, alone.notes);
            QCOMPARE(each[i].summary, alone.summary);
            QCOMPARE(each[i].controlMode, alone.controlMode);
            QCOMPARE(each[i].timeLines.loggedMinutes, alone.timeLines.loggedMinutes);
            QCOMPARE(each[i].timeLines.events, alone.timeLines.events);
            for (int s = 0; s < SeriesCount; ++s)
                QCOMPARE(each[i].series[s].size(), alone.series[s].size());
        }
        QCOMPARE(each[1].lineCount, 0);
        QVERIFY(each[0].lineCount > 0 && each[2].controlMode && !each[0].controlMode);
        // A file that cannot be read fails the whole table, as it fails a load.
        QVERIFY_THROWS_EXCEPTION(EFileError, analyseEachLog({paths[0], folder + QStringLiteral("none.txt")}));
    }
};

QTEST_GUILESS_MAIN(TestLineRecords)
#include "tst_LineRecords.moc"
