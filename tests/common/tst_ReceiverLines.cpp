/*
 * Checks the functions that take a receiver's text lines apart: splitting lists, telling which
 * kind of line it is, reading numbers and times at fixed columns, and writing a new time into a
 * line. Monitor and analysis share the LineKind values but judge lines by separate functions, so
 * each row of that table states both answers. Where two functions answer the same question, as
 * pdopValue() on text and on bytes or fixType() and holds3DFix(), the tests hold them to the same
 * result. Stamped lines are read back with timeFields() to show that writing and reading use the
 * same columns.
 */
#include "ReceiverLines.h"

#include <QTest>

using namespace ReceiverLines;

class TestReceiverLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitFollowsTheCommaListRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("six entries") << "12,05,00,00,00,00"
                                     << QStringList{"12", "05", "00", "00", "00", "00"};
        // Blanks around a comma belong to it, so "05 ," ends one item. Two commas in a row enclose
        // an empty item, and the comma at the very end adds another, which makes five.
        QTest::newRow("blanks and empty items") << "12, 05 ,,7," << QStringList{"12", "05", "", "7", ""};
        QTest::newRow("blank separated") << "12 05" << QStringList{"12", "05"};
        // The label is not removed: its words and the colon are items too, so the first number
        // stands at index 3.
        QTest::newRow("whole list line") << "Sat PRN   : 12,05" << QStringList{"Sat", "PRN", ":", "12", "05"};
        QTest::newRow("trailing comma adds an empty level") << "5,3," << QStringList{"5", "3", ""};
        QTest::newRow("leading comma gives an empty first item") << ",5" << QStringList{"", "5"};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("only blanks") << " \t\x01 " << QStringList{};
        // The literal is split because a hex escape takes in every hex digit after it: written
        // together, \x1f3 would be read as one character.
        QTest::newRow("control characters are blanks") << "1\t2\x1f"
                                                          "3"
                                                       << QStringList{"1", "2", "3"};
        QTest::newRow("quoted item with a comma") << "\"a,b\",c" << QStringList{"a,b", "c"};
        // Inside quotes a doubled quote stands for one quote character and does not end the item.
        QTest::newRow("doubled quote inside quotes")
            << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        // A missing closing quote is no error; commas and blanks up to the end stay in the item.
        QTest::newRow("unclosed quote runs to the end") << "\"abc, d" << QStringList{"abc, d"};
        QTest::newRow("empty quoted item") << "\"\",1" << QStringList{"", "1"};
        QTest::newRow("NUL ends the text") << QString::fromUtf16(u"7,8\u0000,9") << QStringList{"7", "8"};
        QTest::newRow("NUL at once") << QString::fromUtf16(u"\u00001,2") << QStringList{};
        // In contrast to "5,3,", a blank after the last comma means that no empty item is added.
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
        auto k = [](LineKind kind) { return int(kind); };
        QTest::newRow("time") << "UTC Time  : 12:00:00 01/02/16" << k(LineKind::Time) << k(LineKind::Time);
        // The label is enough for the monitor, while the analysis wants more after it: neither the
        // bare label nor an x directly behind the colon counts there.
        QTest::newRow("time label alone") << "UTC Time  :" << k(LineKind::Time) << k(LineKind::None);
        QTest::newRow("time label without blank") << "UTC Time  :x" << k(LineKind::Time) << k(LineKind::None);
        // Position lines, like the Avg. Posn. lines below, are a kind only the monitor knows; the
        // analysis passes them by.
        QTest::newRow("position") << "Position  : 51N 0W" << k(LineKind::Position) << k(LineKind::None);
        QTest::newRow("pdop") << "PDOP      :  2" << k(LineKind::Pdop) << k(LineKind::Pdop);
        QTest::newRow("pdop sats") << "PDOP; sats:  2 7" << k(LineKind::PdopSats) << k(LineKind::PdopSats);
        // Here the monitor does without the colon and the analysis insists on it.
        QTest::newRow("pdop sats without colon")
            << "PDOP; sats 2" << k(LineKind::PdopSats) << k(LineKind::None);
        QTest::newRow("sat prn") << "Sat PRN   : 12,05" << k(LineKind::SatPrn) << k(LineKind::SatPrn);
        QTest::newRow("sat level") << "Sat level : 1,2" << k(LineKind::SatLevel) << k(LineKind::SatLevel);
        QTest::newRow("fix mode") << "Fix, Mode : 3D , Fine" << k(LineKind::FixMode) << k(LineKind::FixMode);
        // The label lacks the blank before its colon. The analysis needs only the nine characters
        // "Fix, Mode", the monitor the longer form.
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

    // One reading of the PDOP columns for both programs: 13-14 as a whole number, nothing
    // after them; the same on UTF-16 text and on Latin-1 bytes.
    void pdopIsColumnsThirteenAndFourteenReadAsAWholeNumber_data() {
        QTest::addColumn<QString>("line");
        // Two columns can hold nothing below -9, so -100 cannot be mistaken for a value that was
        // read.
        QTest::addColumn<int>("value"); // -100: none
        // Columns count from 1: the colon is column 11, so columns 13 and 14 hold a blank and the
        // 3.
        QTest::newRow("blank and digit") << "PDOP      :  3" << 3;
        // Column 15 and what follows are ignored; the semicolon does not spoil the 12.
        QTest::newRow("two digits, text after") << "PDOP; sats: 12; 7" << 12;
        QTest::newRow("a sign") << "PDOP      : -9" << -9;
        QTest::newRow("a plus") << "PDOP      : +4" << 4;
        // Both columns must form a whole number: "3." is refused, not cut to 3.
        QTest::newRow("digit and point") << "PDOP      : 3." << -100;
        QTest::newRow("two blanks") << "PDOP      :   " << -100;
        // The line ends at column 13, and the one digit there is enough.
        QTest::newRow("one column only") << "PDOP      : 5" << 5;
        QTest::newRow("no column") << "PDOP      :" << -100;
        QTest::newRow("a letter") << "PDOP      :  x" << -100;
    }
    void pdopIsColumnsThirteenAndFourteenReadAsAWholeNumber() {
        QFETCH(QString, line);
        QFETCH(int, value);
        const std::optional<int> read = pdopValue(line);
        QCOMPARE(read.value_or(-100), value);
        const QByteArray bytes = line.toLatin1();
        // Comparing the optionals covers both cases: the two readings must agree on the value and
        // also on there being none.
        QCOMPARE(pdopValue(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()), read);
    }

    void wholeNumbersReadAsFieldsAndEntriesHoldThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("value");
        // Leading zeros do not switch to octal, which would give 83.
        QTest::newRow("digits") << "0123" << true << 123;
        QTest::newRow("leading blanks") << "  7" << true << 7;
        // Blanks are skipped in front only; one behind the digits makes the text unreadable as a
        // number.
        QTest::newRow("trailing blank") << "7 " << false << 0;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // One more than the largest int gives no value; it neither wraps round nor stops at the
        // limit.
        QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
        // Written as a subtraction because 2147483648 does not fit an int, so the literal with a
        // minus in front would have a wider type.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void wholeNumbersReadAsFieldsAndEntriesHoldThem() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(int, value);
        const std::optional<int> read = readWholeNumber(text);
        QCOMPARE(read.has_value(), reads);
        // A row that must not read has no value to look at, and dereferencing an empty optional is
        // undefined; its 0 in the table is only a filler.
        if (reads)
            QCOMPARE(*read, value);
    }

    // The fix qualities every reader goes by: 3D over 2D, Fine or Control over Coarse.
    void fixQualitiesAreReadFromTheWordsOfTheLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("fix");
        QTest::addColumn<int>("mode");
        QTest::newRow("3D fine") << "Fix, Mode : 3D , Fine" << int(FixType::Fix3D)
                                 << int(LockMode::FineOrControl);
        QTest::newRow("control mode")
            << "Fix, Mode : 3D , Control" << int(FixType::Fix3D) << int(LockMode::FineOrControl);
        QTest::newRow("2D coarse") << "Fix, Mode : 2D , Coarse" << int(FixType::Fix2D)
                                   << int(LockMode::Coarse);
        // The order of the words does not matter: 3D wins although 2D comes first, and Fine wins
        // over Coarse.
        QTest::newRow("both fixes, both modes")
            << "Fix, Mode : 2D 3D , Coarse Fine" << int(FixType::Fix3D) << int(LockMode::FineOrControl);
        QTest::newRow("no fix") << "Fix, Mode : No Fix , Inactive" << int(FixType::NoFix)
                                << int(LockMode::Inactive);
        // NoFix and Inactive are also what remains when no known word is found, so a line in the
        // wrong case reads as having no fix.
        QTest::newRow("case counts") << "Fix, Mode : 3d , fine" << int(FixType::NoFix)
                                     << int(LockMode::Inactive);
    }
    void fixQualitiesAreReadFromTheWordsOfTheLine() {
        QFETCH(QString, line);
        QFETCH(int, fix);
        QFETCH(int, mode);
        const TFixModeWords words = fixModeWords(line);
        QCOMPARE(int(fixType(words)), fix);
        QCOMPARE(int(lockMode(words)), mode);
        // The short forms that take the whole line must agree with the route through
        // fixModeWords().
        QCOMPARE(holds3DFix(line), fix == int(FixType::Fix3D));
        QCOMPARE(holdsFineLock(line), mode == int(LockMode::FineOrControl));
    }

    void timeFieldsAreReadAtTheirColumns() {
        // Two characters per field, counted from column 1: hour at 13, minute at 16, second at 19,
        // then day at 22, month at 25 and year at 28, with the day before the month.
        const TimeFields f = timeFields(u"UTC Time  : 23:59:07 31/12/99");
        QCOMPARE(f.hour.toString(), QString("23"));
        QCOMPARE(f.minute.toString(), QString("59"));
        QCOMPARE(f.second.toString(), QString("07"));
        QCOMPARE(f.day.toString(), QString("31"));
        QCOMPARE(f.month.toString(), QString("12"));
        QCOMPARE(f.year.toString(), QString("99"));
        // A line that breaks off gives what is there: one digit of the minute, and empty fields
        // after it.
        const TimeFields shortLine = timeFields(u"UTC Time  : 23:5");
        QCOMPARE(shortLine.minute.toString(), QString("5"));
        QVERIFY(shortLine.second.isEmpty());
        QVERIFY(shortLine.year.isEmpty());
    }

    void minuteMarkAppearsOnlyAtSecondZero() {
        // The hour and minute are the same in both lines, so only the second decides.
        QVERIFY(QStringView(u"UTC Time  : 12:00:00 01/02/16").contains(MinuteMark));
        QVERIFY(!QStringView(u"UTC Time  : 12:00:05 01/02/16").contains(MinuteMark));
    }

    void stampingWritesTheTimeFieldsAtTheirColumnsAndKeepsTheRest() {
        const QDateTime t(QDate(2031, 1, 2), QTime(3, 4, 5, 999), Qt::UTC);
        // Only the digits of the six fields are replaced: the dots and the text behind the year
        // survive. The year 2031 is written as 31, and the 999 ms are dropped without rounding the
        // second up.
        QCOMPARE(stampTime(u"UTC Time  : 23:59:07 31.12.99 rest", t),
                 QString("UTC Time  : 03:04:05 02.01.31 rest"));
        // The fields read back as written; a stamped minute mark is seen as one.
        const QString stamped = stampTime(u"UTC Time  : 23:59:07 31/12/99",
                                          QDateTime(QDate(2024, 6, 5), QTime(10, 20, 0), Qt::UTC));
        QVERIFY(hasTimeLayout(stamped));
        QCOMPARE(timeFields(stamped).minute.toString(), QString("20"));
        // The old second 07 carried no mark; the new time 10:20:00 brings it in.
        QVERIFY(QStringView(stamped).contains(MinuteMark));
        // The line ends within the seconds, so it lacks the full layout and comes back unchanged
        // instead of being filled in halfway.
        QCOMPARE(stampTime(u"UTC Time  : 23:59:0", t), QString("UTC Time  : 23:59:0"));
        QVERIFY(hasTimeLayout(u"UTC Time  : 23:59:07 31/12/99"));
        // Each field needs two digits: one padded with a blank does not count, nor does the
        // one-digit year in the next check.
        QVERIFY(!hasTimeLayout(u"UTC Time  :  3: 4: 5 31/12/99"));
        QVERIFY(!hasTimeLayout(u"UTC Time  : 23:59:07 31/12/9"));
    }
};

QTEST_GUILESS_MAIN(TestReceiverLines)
#include "tst_ReceiverLines.moc"
