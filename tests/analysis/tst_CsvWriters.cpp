// The CSV writers, in blocks with their own number printing, give exactly the text of the
// plain way: for the series the date and time from DayCount::toDateTime, nine decimals
// from NumberFormat::fixed, the value as %g with six digits; for the events the times as
// eventTimeText prints them.
#include "EventList.h"
#include "SeriesCsv.h"

#include "DayCount.h"
#include "NumberFormat.h"

#include <QBuffer>
#include <QTest>

#include <cmath>
#include <cstdio>

using namespace Tessmoor;

namespace {

QByteArray plainRow(const QString &title, const TSeriesPoint &p) {
    const QDateTime t = DayCount::toDateTime(p.x);
    char utc[64];
    std::snprintf(utc, sizeof utc, "%04d-%02d-%02dT%02d:%02d:%02d", t.date().year(), t.date().month(),
                  t.date().day(), t.time().hour(), t.time().minute(), t.time().second());
    return title.toUtf8() + ',' + utc + ',' + NumberFormat::fixed(p.x, 9).toLatin1() + ',' +
           QByteArray::number(p.y, 'g', 6) + '\n';
}

} // namespace

class TestCsvWriters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAsThePlainWayPrintsThem_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        const double day = 42436; // 2016-03-07
        QTest::newRow("a whole second") << day + 45296.0 / 86400 << 3.0;
        QTest::newRow("midnight") << day << 10.0;
        QTest::newRow("an exact half at the tenth decimal") << day + 1.0 / 1024 << 0.8;
        QTest::newRow("three halves") << day + 3.0 / 1024 << 1.6;
        QTest::newRow("a hair before midnight") << day + 0.9999999999 << 20.0;
        QTest::newRow("half a millisecond") << day + 0.0005 / 86400 << 2.75;
        QTest::newRow("the last second of the day") << day + 86399.0 / 86400 << 99.99999;
        QTest::newRow("day zero") << 0.0 << 0.0;
        QTest::newRow("before 1899-12-30") << -1.25 << -3.5;
        QTest::newRow("year 2099") << 73050.0 + 1.0 / 86400 << 1e-7;
        QTest::newRow("a value of many digits") << day + 0.5 << 3.14159265;
    }
    void rowsAsThePlainWayPrintsThem() {
        QFETCH(double, x);
        QFETCH(double, y);
        TAnalysisResult r;
        r.series[SeriesPdop] = {{x, y}, {x, y}, {x + 1, y + 1}};
        QByteArray expected = "series,utc,daycount,value\n";
        for (const TSeriesPoint &p : r.series[SeriesPdop])
            expected += plainRow(QStringLiteral("PDOP"), p);
        QCOMPARE(seriesCsv(r), expected);
    }

    // Many blocks' worth of rows on every series: each row whole and in its place across
    // the block ends.
    void aLongPeriodComesOutWholeAcrossBlocks() {
        TAnalysisResult r;
        QByteArray expected = "series,utc,daycount,value\n";
        for (int s = 0; s < SeriesCount; ++s) {
            for (int m = 0; m < 3000; ++m)
                r.series[s].append({42436 + (60.0 * m + 1) / 86400, double(m % 7) / 3});
            for (const TSeriesPoint &p : r.series[s])
                expected += plainRow(seriesTitle(TSeriesIndex(s)), p);
        }
        QByteArray written;
        QBuffer device(&written);
        QVERIFY(device.open(QIODevice::WriteOnly));
        writeSeriesCsv(r, device);
        QVERIFY(written.size() > 4 * 64 * 1024);
        QCOMPARE(written, expected);
    }

    void eventsAsThePlainWayPrintsThem() {
        // Times on many days, before 1899-12-30 and far ahead, each kind, over many blocks.
        QList<TEvent> events;
        for (qint64 start :
             {qint64(-90061), qint64(-1), qint64(0), qint64(86399), qint64(3666000000), qint64(6311347199)})
            for (int k = 0; k < 4; ++k)
                events.append({TEvent::TKind(k), start, start + 61 + k * 3600});
        for (qint64 i = 0; i < 5000; ++i)
            events.append({TEvent::Gap, 3666000000 + i * 43201, 3666000000 + i * 43201 + 600});
        QByteArray expected = "kind,start,end,minutes\n";
        for (const TEvent &e : events)
            expected += QStringLiteral("%1,%2,%3,%4\n")
                            .arg(eventKindText(e.kind), eventTimeText(e.start), eventTimeText(e.end))
                            .arg(e.minutes())
                            .toUtf8();
        QCOMPARE(eventsCsv(events), expected);
    }
};

QTEST_APPLESS_MAIN(TestCsvWriters)
#include "tst_CsvWriters.moc"
