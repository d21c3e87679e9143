/*
 * Checks the reading of a receiver's text lines: splitting comma lists, telling the kind of a line
 * from its label, and reading or overwriting the time fields at fixed columns. Two recognisers,
 * one for the monitor and one for the analysis, get the same lines and are expected to differ on
 * some of them. The time cases build on one another: a stamped line must pass the layout check and
 * give back the fields that were written.
 */
#include "ReceiverLines.h"

#include <QTest>

using namespace ReceiverLines;

class TstReceiverLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitFollowsTheCommaListRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("six entries") << "12,05,00,00,00,00"
                                     << QStringList{"12", "05", "00", "00", "00", "00"};
        // Blanks around an item are dropped, but nothing between two commas counts as an item, and
        // so does the end of the text right after a comma: 12, 05, empty, 7, empty.
        QTest::newRow("blanks and empty items") << "12, 05 ,,7," << QStringList{"12", "05", "", "7", ""};
        QTest::newRow("blank separated") << "12 05" << QStringList{"12", "05"};
        // Blanks separate items just as commas do, so the label breaks up too and the first value
        // of this line is item 3, counted from zero.
        QTest::newRow("whole list line") << "Sat PRN   : 12,05" << QStringList{"Sat", "PRN", ":", "12", "05"};
        QTest::newRow("trailing comma adds an empty level") << "5,3," << QStringList{"5", "3", ""};
        QTest::newRow("leading comma gives an empty first item") << ",5" << QStringList{"", "5"};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("only blanks") << " \t\x01 " << QStringList{};
        // The literal is cut in two because a hex escape takes as many hex digits as follow:
        // "\x1f3" would be one character, not \x1f and then 3.
        QTest::newRow("control characters are blanks") << "1\t2\x1f"
                                                          "3"
                                                       << QStringList{"1", "2", "3"};
        QTest::newRow("quoted item with a comma") << "\"a,b\",c" << QStringList{"a,b", "c"};
        // Inside quotes, two quote characters stand for one, and the comma after the closing quote
        // separates again.
        QTest::newRow("doubled quote inside quotes")
            << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        QTest::newRow("unclosed quote runs to the end") << "\"abc, d" << QStringList{"abc, d"};
        QTest::newRow("empty quoted item") << "\"\",1" << QStringList{"", "1"};
        QTest::newRow("NUL ends the text") << QString::fromUtf16(u"7,8\u0000,9") << QStringList{"7", "8"};
        QTest::newRow("NUL at once") << QString::fromUtf16(u"\u00001,2") << QStringList{};
        // Unlike "5,3,", where the comma is the last character, a blank after the final comma
        // means that no empty item is added.
        QTest::newRow("comma then blanks at the end") << "1, " << QStringList{"1"};
    }
    void splitFollowsTheCommaListRule() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(splitCommaList(text), items);
    }

    void monitorAndAnalysisRecogniseLinesByTheirOwnRules_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("monitor");
        QTest::addColumn<int>("analysis");
        // The table columns are of type int, so the enum values are converted here and the results
        // are converted in the same way before comparing.
        auto k = [](LineKind kind) { return int(kind); };
        QTest::newRow("time") << "UTC Time  : 12:00:00 01/02/16" << k(LineKind::Time) << k(LineKind::Time);
        // The label is enough for the monitor, while the analysis does not take a line that has
        // nothing after the colon.
        QTest::newRow("time label alone") << "UTC Time  :" << k(LineKind::Time) << k(LineKind::None);
        QTest::newRow("time label without blank") << "UTC Time  :x" << k(LineKind::Time) << k(LineKind::None);
        QTest::newRow("position") << "Position  : 51N 0W" << k(LineKind::Position) << k(LineKind::None);
        QTest::newRow("pdop") << "PDOP      :  2" << k(LineKind::Pdop) << k(LineKind::Pdop);
        QTest::newRow("pdop sats") << "PDOP; sats:  2 7" << k(LineKind::PdopSats) << k(LineKind::PdopSats);
        // The missing colon matters to the analysis only; the monitor already decides on the text
        // before it.
        QTest::newRow("pdop sats without colon")
            << "PDOP; sats 2" << k(LineKind::PdopSats) << k(LineKind::None);
        QTest::newRow("sat prn") << "Sat PRN   : 12,05" << k(LineKind::SatPrn) << k(LineKind::SatPrn);
        QTest::newRow("sat level") << "Sat level : 1,2" << k(LineKind::SatLevel) << k(LineKind::SatLevel);
        QTest::newRow("fix mode") << "Fix, Mode : 3D , Fine" << k(LineKind::FixMode) << k(LineKind::FixMode);
        // The blank before the colon is missing: the monitor then rejects the line, but the
        // analysis still takes it as a fix mode line.
        QTest::newRow("fix mode nine characters")
            << "Fix, Mode: 2D" << k(LineKind::None) << k(LineKind::FixMode);
        QTest::newRow("avg posn") << "Avg. Posn.: x" << k(LineKind::AvgPosn) << k(LineKind::None);
        QTest::newRow("lower case time")
            << "utc time  : 12:00:00 01/02/16" << k(LineKind::None) << k(LineKind::None);
        QTest::newRow("lower case level") << "sat level : 1,2" << k(LineKind::None) << k(LineKind::None);
        QTest::newRow("empty") << "" << k(LineKind::None) << k(LineKind::None);
        QTest::newRow("fragment") << "Sat PR" << k(LineKind::None) << k(LineKind::None);
    }
    void monitorAndAnalysisRecogniseLinesByTheirOwnRules() {
        QFETCH(QString, line);
        QFETCH(int, monitor);
        QFETCH(int, analysis);
        QCOMPARE(int(monitorLineKind(line)), monitor);
        QCOMPARE(int(analysisLineKind(line)), analysis);
    }

    void timeFieldsAreReadAtTheirColumns() {
        // The label with its blanks takes 12 characters, so counting from zero the hour is at 12,
        // the minute at 15, the second at 18, the day at 21, the month at 24 and the year at 27.
        const TimeFields f = timeFields(u"UTC Time  : 23:59:07 31/12/99");
        QCOMPARE(f.hour.toString(), QString("23"));
        QCOMPARE(f.minute.toString(), QString("59"));
        QCOMPARE(f.second.toString(), QString("07"));
        QCOMPARE(f.day.toString(), QString("31"));
        QCOMPARE(f.month.toString(), QString("12"));
        QCOMPARE(f.year.toString(), QString("99"));
        // This line ends after 16 characters: the minute keeps the one digit that is there, and
        // the fields beyond the end come back empty instead of failing.
        const TimeFields shortLine = timeFields(u"UTC Time  : 23:5");
        QCOMPARE(shortLine.minute.toString(), QString("5"));
        QVERIFY(shortLine.second.isEmpty());
        QVERIFY(shortLine.year.isEmpty());
    }

    void minuteMarkAppearsOnlyAtSecondZero() {
        QVERIFY(QStringView(u"UTC Time  : 12:00:00 01/02/16").contains(MinuteMark));
        QVERIFY(!QStringView(u"UTC Time  : 12:00:05 01/02/16").contains(MinuteMark));
    }

    void stampingWritesTheTimeFieldsAtTheirColumnsAndKeepsTheRest() {
        // The 999 ms must not round the second up to 06, and of the year 2031 only the last two
        // digits are written.
        const QDateTime t(QDate(2031, 1, 2), QTime(3, 4, 5, 999), Qt::UTC);
        // The input has dots in its date to show that separators are kept: only the digits of the
        // six fields change, and the text after them stays.
        QCOMPARE(stampTime(u"UTC Time  : 23:59:07 31.12.99 rest", t),
                 QString("UTC Time  : 03:04:05 02.01.31 rest"));
        // The fields read back as written; a stamped minute mark is seen as one.
        const QString stamped = stampTime(u"UTC Time  : 23:59:07 31/12/99",
                                          QDateTime(QDate(2024, 6, 5), QTime(10, 20, 0), Qt::UTC));
        QVERIFY(hasTimeLayout(stamped));
        QCOMPARE(timeFields(stamped).minute.toString(), QString("20"));
        QVERIFY(QStringView(stamped).contains(MinuteMark));
        // A line too short for all the fields is returned unchanged, not stamped in part.
        QCOMPARE(stampTime(u"UTC Time  : 23:59:0", t), QString("UTC Time  : 23:59:0"));
        QVERIFY(hasTimeLayout(u"UTC Time  : 23:59:07 31/12/99"));
        // The layout asks for two digits in each field, so an hour padded with a blank does not
        // pass, nor does the one-digit year below.
        QVERIFY(!hasTimeLayout(u"UTC Time  :  3: 4: 5 31/12/99"));
        QVERIFY(!hasTimeLayout(u"UTC Time  : 23:59:07 31/12/9"));
    }
};

QTEST_GUILESS_MAIN(TstReceiverLines)
#include "tst_receiverlines.moc"
