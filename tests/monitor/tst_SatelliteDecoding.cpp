// The satellite slots, the sort and counts behind the bars, the summary texts, the bar
// geometry and the fix state, without a window.
#include "FixState.h"
#include "SatelliteDisplay.h"

#include <QTest>

using namespace Cardwyn;

namespace {
// The data rows hold only the values; the tests put this prefix in front to make a whole receiver
// line.
const QString Prn = QStringLiteral("Sat PRN   : ");
const QString Level = QStringLiteral("Sat level : ");
// The lines of the summary are parted by this character alone, with no line feed.
const QChar CR(13);

// Copying all eight slots into a list lets one comparison check their values, their order and the
// filler at the end.
QStringList labelsOf(const TSatelliteView &v) {
    return QStringList(v.labels.begin(), v.labels.end());
}
QList<int> levelsOf(const TSatelliteView &v) {
    return QList<int>(v.levels.begin(), v.levels.end());
}
} // namespace

// Feeds receiver lines as text to the satellite decoder and compares the view it builds, then
// checks the bar placement and the fix state functions on their own. The decoder keeps PRNs and
// levels as two separate sets of eight slots, each refilled by its own kind of line, and view()
// pairs them by position, leaves out empty channels, sorts and counts. Tests that refill one
// decoder several times rely on the other set staying as it was.
class TestSatelliteDecoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void viewSortsCountsAndSummarises_data();
    void viewSortsCountsAndSummarises();
    void noSignalOrNoSatelliteIsSaidInTheSummary();
    void levelLineBeforeAnyPrnLineShowsEightEmptyLabels();
    void onlyTheFirstEightValuesAreUsed();
    void prnLineAloneDoesNotChangeLevels();
    void averageUsesTheLocaleDecimalSeparator();
    void barGeometry_data();
    void barGeometry();
    void fixStateDecoding_data();
    void fixStateDecoding();
    void fixStateIcons();
};

void TestSatelliteDecoding::viewSortsCountsAndSummarises_data() {
    QTest::addColumn<QString>("prn");
    QTest::addColumn<QString>("levels");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("barLevels");
    QTest::addColumn<QString>("summary");

    const QString dash = QStringLiteral("--");
    // Channel "00" is dropped and the rest sorted, with each level moving along with its PRN: 12
    // keeps 7 and 05 keeps 3. The average is (7 + 3) / 2 = 5.0. Only the 7 counts as good.
    QTest::newRow("two of six channels in use")
        << "12,00,05,00,00,00"
        << "7,0,3,0,0,0" << QStringList{"05", "12", dash, dash, dash, dash, dash, dash}
        << QList<int>{3, 7, 0, 0, 0, 0, 0, 0}
        << QString("RX/total: 2/2 = 100%" + QString(CR) + "Average strength: 5.0" + CR +
                   "Good signal on 1 satellite.");
    // One of eight is 12.5 %, shown as 13 %. The average is taken over the satellites with a
    // signal only, so it is 5 / 1 and not 5 / 8.
    QTest::newRow("one of eight with signal rounds 12.5 up")
        << "01,02,03,04,05,06,07,08"
        << "5,0,0,0,0,0,0,0" << QStringList{"01", "02", "03", "04", "05", "06", "07", "08"}
        << QList<int>{5, 0, 0, 0, 0, 0, 0, 0}
        << QString("RX/total: 1/8 = 13%" + QString(CR) + "Average strength: 5.0" + CR +
                   "Good signal on 1 satellite.");
    // Level 3 is not yet good, while the last row shows that 4 is. A count of 0 takes the plural
    // wording.
    QTest::newRow("signals but none good gives the counted wording with 0")
        << "10,11,12"
        << "1,2,3" << QStringList{"10", "11", "12", dash, dash, dash, dash, dash}
        << QList<int>{1, 2, 3, 0, 0, 0, 0, 0}
        << QString("RX/total: 3/3 = 100%" + QString(CR) + "Average strength: 2.0" + CR +
                   "Good signal on 0 satellites.");
    QTest::newRow("blanks separate like commas")
        << "12 00 05"
        << "7 0 3" << QStringList{"05", "12", dash, dash, dash, dash, dash, dash}
        << QList<int>{3, 7, 0, 0, 0, 0, 0, 0}
        << QString("RX/total: 2/2 = 100%" + QString(CR) + "Average strength: 5.0" + CR +
                   "Good signal on 1 satellite.");
    // PRNs are compared as text: "12" comes before "7" because the character 1 sorts before 7.
    QTest::newRow("one-digit PRN sorts after 12 as text")
        << "7,12,00,00,00,00"
        << "9,4,0,0,0,0" << QStringList{"12", "7", dash, dash, dash, dash, dash, dash}
        << QList<int>{4, 9, 0, 0, 0, 0, 0, 0}
        << QString("RX/total: 2/2 = 100%" + QString(CR) + "Average strength: 6.5" + CR +
                   "Good signal on 2 satellites.");
    // The "x" and the empty fourth value become 0. The -4 stays in the bar levels but counts as no
    // signal, which leaves one of four satellites and an average of 5.0.
    QTest::newRow("bad and missing levels count as 0, negatives count nowhere")
        << "21,22,23,24"
        << "5,x,-4," << QStringList{"21", "22", "23", "24", dash, dash, dash, dash}
        << QList<int>{5, 0, -4, 0, 0, 0, 0, 0}
        << QString("RX/total: 1/4 = 25%" + QString(CR) + "Average strength: 5.0" + CR +
                   "Good signal on 1 satellite.");
    // The 9s belong to channels with PRN "00" and go away with them. If they counted, the average
    // would not be 2.0 and good satellites would appear.
    QTest::newRow("a level on an empty channel counts nowhere")
        << "00,15,00,00,00,00"
        << "9,2,9,9,9,9" << QStringList{"15", dash, dash, dash, dash, dash, dash, dash}
        << QList<int>{2, 0, 0, 0, 0, 0, 0, 0}
        << QString("RX/total: 1/1 = 100%" + QString(CR) + "Average strength: 2.0" + CR +
                   "Good signal on 0 satellites.");
    // 17 / 4 is 4.25, which a double holds exactly, so this is a true tie: rounding half to even
    // would give 4.2.
    QTest::newRow("average rounds half up to one decimal")
        << "01,02,03,04"
        << "4,4,4,5" << QStringList{"01", "02", "03", "04", dash, dash, dash, dash}
        << QList<int>{4, 4, 4, 5, 0, 0, 0, 0}
        << QString("RX/total: 4/4 = 100%" + QString(CR) + "Average strength: 4.3" + CR +
                   "Good signal on 4 satellites.");
}

void TestSatelliteDecoding::viewSortsCountsAndSummarises() {
    QFETCH(QString, prn);
    QFETCH(QString, levels);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, barLevels);
    QFETCH(QString, summary);

    // The C locale fixes the decimal point, so the expected texts do not depend on the machine's
    // settings.
    TSatelliteDecoder decoder(QLocale::c());
    decoder.refillPrn(Prn + prn);
    decoder.refillLevels(Level + levels);
    const TSatelliteView v = decoder.view();
    QCOMPARE(labelsOf(v), labels);
    QCOMPARE(levelsOf(v), barLevels);
    QVERIFY(v.summary.has_value());
    QCOMPARE(*v.summary, summary);
}

void TestSatelliteDecoding::noSignalOrNoSatelliteIsSaidInTheSummary() {
    TSatelliteDecoder decoder(QLocale::c());
    decoder.refillPrn(Prn + "12,00,05,00,00,00");
    // With no signal there is nothing to average, so the summary has two lines and the second says
    // so instead.
    decoder.refillLevels(Level + "0,0,0,0,0,0");
    const TSatelliteView v = decoder.view();
    QCOMPARE(v.shown, 2);
    QCOMPARE(v.withSignal, 0);
    QCOMPARE(levelsOf(v), QList<int>(8, 0));
    QCOMPARE(v.summary, QString("RX/total: 0/2 = 0%" + QString(CR) + "No signal on any satellite."));

    // Negative levels are no signal either.
    decoder.refillLevels(Level + "-3,0,-1,0,0,0");
    QCOMPARE(decoder.view().summary,
             QString("RX/total: 0/2 = 0%" + QString(CR) + "No signal on any satellite."));

    // Without a satellite the levels do not matter, however high, and no ratio with a total of 0
    // is shown.
    decoder.refillPrn(Prn + "00,00,00,00,00,00");
    decoder.refillLevels(Level + "9,9,9,9,9,9");
    QCOMPARE(decoder.view().summary, QStringLiteral("No satellites listed."));
}

void TestSatelliteDecoding::levelLineBeforeAnyPrnLineShowsEightEmptyLabels() {
    TSatelliteDecoder decoder(QLocale::c());
    // Until a PRN line has come the slots hold empty texts, not "00", so they count as shown
    // satellites and are not replaced by "--". Levels 4 to 8 make the five good ones.
    decoder.refillLevels(Level + "1,2,3,4,5,6,7,8");
    const TSatelliteView v = decoder.view();
    QCOMPARE(v.shown, 8);
    QCOMPARE(labelsOf(v), QStringList(8, QString()));
    QCOMPARE(v.withSignal, 8);
    QCOMPARE(v.good, 5);
}

void TestSatelliteDecoding::onlyTheFirstEightValuesAreUsed() {
    TSatelliteDecoder decoder(QLocale::c());
    decoder.refillPrn(Prn + "01,02,03,04,05,06,07,08,09,10");
    // The first eight levels add up to 36, an average of 4.5; with 9 and 10 included it would be
    // 5.5.
    decoder.refillLevels(Level + "1,2,3,4,5,6,7,8,9,10");
    QCOMPARE(decoder.FSatPRN.back(), QStringLiteral("08"));
    QCOMPARE(decoder.FSatLevel.back(), 8);
    const TSatelliteView v = decoder.view();
    QCOMPARE(v.shown, 8);
    QCOMPARE(*v.summary, QString("RX/total: 8/8 = 100%" + QString(CR) + "Average strength: 4.5" + CR +
                                 "Good signal on 5 satellites."));
}

void TestSatelliteDecoding::prnLineAloneDoesNotChangeLevels() {
    TSatelliteDecoder decoder(QLocale::c());
    decoder.refillLevels(Level + "6,5");
    // One PRN is given, so the other slots are filled with "00" instead of keeping old values. The
    // 5 in the second level slot stays although its channel is now empty.
    decoder.refillPrn(Prn + "03");
    QCOMPARE(decoder.FSatPRN[0], QStringLiteral("03"));
    QCOMPARE(decoder.FSatPRN[1], QStringLiteral("00"));
    QCOMPARE(decoder.FSatLevel[0], 6);
    QCOMPARE(decoder.FSatLevel[1], 5);
    // A short list line (fewer than four items) refills with "00" only.
    decoder.refillPrn(QStringLiteral("Sat PRN   :"));
    QCOMPARE(QStringList(decoder.FSatPRN.begin(), decoder.FSatPRN.end()), QStringList(8, "00"));
}

void TestSatelliteDecoding::averageUsesTheLocaleDecimalSeparator() {
    TSatelliteDecoder decoder(QLocale(QLocale::German, QLocale::Germany));
    decoder.refillPrn(Prn + "12,00,05,00,00,00");
    decoder.refillLevels(Level + "7,0,4,0,0,0");
    // The second line of the summary is picked out; (7 + 4) / 2 is written with a comma.
    QCOMPARE(decoder.view().summary->section(CR, 1, 1), QStringLiteral("Average strength: 5,5"));
}

void TestSatelliteDecoding::barGeometry_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    // Labels at 216, the average position line ends at 117.
    QTest::newRow("level 0 is one pixel on the line 214") << 0 << 213 << 1;
    QTest::newRow("negative level is one pixel") << -7 << 213 << 1;
    // A level is worth 3 pixels: level 3 is 9 high and starts at 214 - 9 = 205. Level 32 gives 96
    // and just fits; level 33 would need 99, but between 117 and 214 there are only 97.
    QTest::newRow("level 3 is 9 pixels") << 3 << 205 << 9;
    QTest::newRow("level 32 still stands on 214") << 32 << 118 << 96;
    // Taller bars start at 117 and stop on 214, clear of the PRN labels.
    QTest::newRow("level 33 is cut to 97 pixels from 117") << 33 << 117 << 97;
    QTest::newRow("level 40 is cut to 97 pixels from 117") << 40 << 117 << 97;
    // Three times this level does not fit in an int, so the limit has to hold for levels whose
    // plain height would overflow.
    QTest::newRow("an absurd level stays within the room") << 2147483647 << 117 << 97;
}

void TestSatelliteDecoding::barGeometry() {
    QFETCH(int, level);
    QFETCH(int, top);
    QFETCH(int, height);
    const TBarGeometry g = placeBar(level, 216, 117);
    QCOMPARE(g.top, top);
    QCOMPARE(g.height, height);
}

void TestSatelliteDecoding::fixStateDecoding_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // In the rows that expect a change, the state before differs from the state after, so a
    // decoder that left the state alone would fail. 2D and 3D make no difference to the result.
    QTest::newRow("3D , Coarse") << "Fix, Mode : 3D , Coarse" << 0 << 2;
    QTest::newRow("2D , Fine") << "Fix, Mode : 2D , Fine" << 0 << 3;
    QTest::newRow("2D , Coarse") << "Fix, Mode : 2D , Coarse" << 0 << 2;
    QTest::newRow("3D , Inactive") << "Fix, Mode : 3D , Inactive" << 3 << 1;
    // "Inactive" alone gives 1, as in the row above; together with "No Fix" it gives 0.
    QTest::newRow("No Fix , Inactive") << "Fix, Mode : No Fix , Inactive" << 3 << 0;
    QTest::newRow("2D , Inactive") << "Fix, Mode : 2D , Inactive" << 0 << 1;
    QTest::newRow("3D , Control") << "Fix, Mode : 3D , Control" << 0 << 3;
    QTest::newRow("3D , Fine") << "Fix, Mode : 3D , Fine" << 0 << 3;
    // The previous state is passed in for lines like this one: without a known keyword it is
    // returned unchanged.
    QTest::newRow("no keyword keeps the state") << "Fix, Mode : 3D , Searching" << 2 << 2;
    QTest::newRow("keywords compare case included") << "Fix, Mode : no fix , coarse" << 3 << 3;
}

void TestSatelliteDecoding::fixStateDecoding() {
    QFETCH(QString, line);
    QFETCH(int, before);
    QFETCH(int, after);
    QCOMPARE(int(decodeFixState(line, TFixState(before))), after);
}

void TestSatelliteDecoding::fixStateIcons() {
    QCOMPARE(fixStateIconName(0), QStringLiteral("REDLED"));
    QCOMPARE(fixStateIconName(1), QStringLiteral("YELLOWLED"));
    QCOMPARE(fixStateIconName(2), QStringLiteral("LIGHTGREENLED"));
    QCOMPARE(fixStateIconName(3), QStringLiteral("GREENLED"));
    // A number above 3 has no icon of its own and gets the one of state 3.
    QCOMPARE(fixStateIconName(200), QStringLiteral("GREENLED"));
}

QTEST_GUILESS_MAIN(TestSatelliteDecoding)
#include "tst_SatelliteDecoding.moc"
