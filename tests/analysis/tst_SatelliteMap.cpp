// The sidereal comparison: each minute's partner lies one sidereal day earlier, in the
// period or in the day log before it; a satellite weakened at the same place in the sky
// on both days fades, one that dropped on the second day only stands out.
#include "SatelliteMap.h"
#include "SiderealFixture.h"
#include "TextFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;
using namespace SiderealFixture;

namespace {
TSatelliteRow rowOf(qint64 time, qint32 prn, qint64 lines, qint64 sum) {
    return {time, prn, lines, lines, sum / lines >= 4 ? lines : 0, sum, qint32(sum / lines)};
}
} // namespace

class TestSatelliteMap : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FDay1, FDay2;

    // Day 2 shown; its partners come from day 1, either as the day log before or as
    // part of the shown period.
    void verifyComparison(const TSatelliteMap &map) {
        QCOMPARE(map.minutes().constFirst(), onDay2(10, 46, 1));
        QCOMPARE(map.prns(TSatelliteOrder::Prn, true), (QList<qint32>{5, 7, 12}));
        // The first minute lies before day 1's first minute point, a sidereal day on.
        QVERIFY(!map.partner(onDay2(10, 46, 1)));
        for (int p : {5, 7, 12})
            QVERIFY(std::isnan(map.value(onDay2(10, 46, 1), p, true)));
        QCOMPARE(*map.partner(onDay2(12, 10, 1)), onDay2(12, 14, 1) - 86400);

        int partnered = 0;
        for (qint64 m : map.minutes()) {
            if (m < onDay2(10, 47, 1))
                continue;
            if (!map.partner(m))
                QFAIL(qPrintable(QStringLiteral("no partner at %1").arg(m - onDay2(0, 0, 0))));
            ++partnered;
            const double change5 = map.value(m, 5, true);
            const double change7 = map.value(m, 7, true);
            const double change12 = map.value(m, 12, true);
            QCOMPARE(change5, 0.0);
            // The obstruction repeats: at most the few seconds that the minutes are apart.
            QVERIFY2(qAbs(change12) <= 0.25 + 1e-9, qPrintable(QString::number(change12)));
            if (m >= onDay2(12, 1, 1))
                QCOMPARE(change7, -5.0);
            else if (m <= onDay2(11, 59, 1))
                QCOMPARE(change7, 0.0);
        }
        QCOMPARE(partnered, 89);

        // Without the comparison the drop shows as a low level, the obstruction too.
        QCOMPARE(map.value(onDay2(12, 10, 1), 7, false), 1.0);
        QCOMPARE(map.value(onDay2(11, 1, 1), 12, false), 1.0);
        QCOMPARE(map.readout(onDay2(12, 10, 1), 7, true),
                 QStringLiteral("2016-03-08 12:10  PRN 07  level 1.00  tracked 60 s  a sidereal day before "
                                "(12:14): level 6.00  change -5.00"));
        QCOMPARE(
            map.readout(onDay2(10, 46, 1), 5, true),
            QStringLiteral("2016-03-08 10:46  PRN 05  level 6.00  tracked 61 s  no minute a sidereal day "
                           "before"));
        // The drop on day 2 lowers PRN 7's mean below PRN 12's.
        QCOMPARE(map.prns(TSatelliteOrder::MeanLevel, false), (QList<qint32>{5, 12, 7}));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FDay1 = FDir.filePath(QStringLiteral("2016-03-07_rx_data.txt"));
        FDay2 = FDir.filePath(QStringLiteral("2016-03-08_rx_data.txt"));
        TestFiles::saveLines(FDay1, day1());
        TestFiles::saveLines(FDay2, day2());
    }

    void partnersFromTheDayLogBefore() {
        TSatelliteMap map;
        map.setPeriod(analyseSatellites({FDay2}, QString()), analyseSatellites({FDay1}, QString()));
        QVERIFY(map.hasBefore());
        verifyComparison(map);
    }

    void partnersWithinTheShownPeriod() {
        TSatelliteMap map;
        map.setPeriod(analyseSatellites({FDay1, FDay2}, QString()));
        QVERIFY(!map.hasBefore());
        const QList<qint64> all = map.minutes();
        // Day 1 has no day before: no partners there.
        QVERIFY(!map.partner(all.constFirst()));
        TSatelliteMap split;
        split.setPeriod(analyseSatellites({FDay2}, QString()), analyseSatellites({FDay1}, QString()));
        for (qint64 m : split.minutes())
            for (int prn : {5, 7, 12}) {
                const double a = map.value(m, prn, true), b = split.value(m, prn, true);
                QVERIFY(a == b || (std::isnan(a) && std::isnan(b)));
            }
    }

    // A PRN seen only a sidereal day before gets a row when comparing, as a loss; a
    // minute point more than half a minute off the sidereal day is no partner.
    void partnersAreMinutesNearASiderealDayBefore() {
        const qint64 m = onDay2(12, 0, 1);
        TSatelliteResult before;
        before.minutes = {m - 86164 - 31, m - 86164 + 60};
        before.rows = {rowOf(m - 86164 - 31, 5, 60, 300), rowOf(m - 86164 - 31, 9, 60, 420)};
        TSatelliteResult period;
        period.minutes = {m};
        period.rows = {rowOf(m, 5, 60, 360)};
        TSatelliteMap map;
        map.setPeriod(period, before);
        QVERIFY(!map.partner(m));
        QVERIFY(std::isnan(map.value(m, 5, true)));

        before.minutes[0] = m - 86164 - 30;
        for (TSatelliteRow &r : before.rows)
            r.time = m - 86164 - 30;
        map.setPeriod(period, before);
        QCOMPARE(*map.partner(m), m - 86164 - 30);
        QCOMPARE(map.prns(TSatelliteOrder::Prn, false), QList<qint32>{5});
        QCOMPARE(map.prns(TSatelliteOrder::Prn, true), (QList<qint32>{5, 9}));
        QCOMPARE(map.value(m, 5, true), 1.0);
        QCOMPARE(map.value(m, 9, true), -7.0);
        QVERIFY(std::isnan(map.value(m, 9, false)));
        QVERIFY(std::isnan(map.value(m, 11, true))); // tracked on neither day

        // Regular minutes: 56 s of the later minute and 4 s of the one before.
        const qint64 shifted = m - 86164;
        before.minutes = {shifted - 56, shifted + 4};
        before.rows = {rowOf(shifted - 56, 5, 60, 120), rowOf(shifted + 4, 5, 60, 480)};
        period.rows = {rowOf(m, 5, 60, 480)};
        map.setPeriod(period, before);
        QCOMPARE(*map.partner(m), shifted + 4);
        QCOMPARE(*map.partnerLevel(m, 5), (4.0 * 2 + 56.0 * 8) / 60);
        QVERIFY(qAbs(map.value(m, 5, true) - 0.4) < 1e-9);
        QCOMPARE(map.readout(m, 5, true),
                 QStringLiteral("2016-03-08 12:00  PRN 05  level 8.00  tracked 60 s  a sidereal day before "
                                "(12:04): level 7.60  change +0.40"));
    }

    // The strip's cells: a minute a cell while the period fits, several when it would hold
    // too many cells, each the mean of its minutes' values; blank where no minute has one.
    void theStripsCellsAreTheMeanOfTheirMinutes() {
        const qint64 m = onDay2(12, 0, 1);
        TSatelliteResult period;
        period.minutes = {m, m + 60, m + 4000 * 60};
        period.rows = {rowOf(m, 5, 60, 360), rowOf(m + 60, 5, 60, 480), rowOf(m + 60, 9, 60, 120),
                       rowOf(m + 4000 * 60, 9, 60, 60)};
        period.rows[2].tracked = 0; // listed, never heard: blank
        TSatelliteMap map;
        map.setPeriod(period);

        const TSatelliteGrid minutes = satelliteGrid(map, {5, 9}, false);
        QCOMPARE(minutes.cellSeconds, 60);
        QCOMPARE(minutes.firstMinute, m);
        QCOMPARE(minutes.columns, 4001);
        QCOMPARE(minutes.rows, 2);
        QCOMPARE(minutes.value(0, 0), 6.0);
        QCOMPARE(minutes.value(0, 1), 8.0);
        QVERIFY(std::isnan(minutes.value(0, 2)));
        QVERIFY(std::isnan(minutes.value(1, 1)));
        QCOMPARE(minutes.value(1, 4000), 1.0);

        // 2,000 rows leave room for 2,000 columns: three minutes a cell.
        QList<qint32> many;
        for (qint32 prn = 1; prn <= 2000; ++prn)
            many.append(prn);
        const TSatelliteGrid cells = satelliteGrid(map, many, false);
        QCOMPARE(cells.cellSeconds, 180);
        QCOMPARE(cells.columns, 4000 / 3 + 1);
        QVERIFY(qint64(cells.columns) * cells.rows <= TSatelliteGrid::MostCells);
        QCOMPARE(cells.value(4, 0), 7.0); // PRN 5: the mean of 6 and 8
        QCOMPARE(cells.value(8, cells.columns - 1), 1.0);
        QVERIFY(std::isnan(cells.value(0, 0)));

        QCOMPARE(satelliteGrid(map, {}, false).columns, 0);
        QCOMPARE(satelliteGrid(TSatelliteMap(), {5}, false).columns, 0);
    }
};

QTEST_GUILESS_MAIN(TestSatelliteMap)
#include "tst_SatelliteMap.moc"
