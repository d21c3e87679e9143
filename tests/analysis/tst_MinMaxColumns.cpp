// Points condensed to a chart's pixel columns: every point while there are few, else each
// column's lowest and highest in order, with the points either side of the range.
#include "MinMaxColumns.h"

#include <QtTest>

using namespace Tessmoor;

namespace {
struct TPoint {
    double key, value;
};

std::vector<qsizetype> chosen(const QList<TPoint> &points, double lower, double upper, int columns) {
    std::vector<qsizetype> result;
    MinMaxColumns::select(
        0, points.size(), lower, upper, columns, [&](qsizetype i) { return points[i].key; },
        [&](qsizetype i) { return points[i].value; }, result);
    return result;
}
} // namespace

class TestMinMaxColumns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fewPointsAreAllKept() {
        const QList<TPoint> points{{0, 1}, {1, 5}, {2, 3}, {3, 4}};
        QCOMPARE(chosen(points, 0, 3, 1), (std::vector<qsizetype>{0, 1, 2, 3}));
        QCOMPARE(chosen({}, 0, 3, 10), std::vector<qsizetype>{});
    }

    void eachCrowdedColumnKeepsItsLowestAndHighest() {
        // Ten columns of 100 points each over keys 0 to 1000: a ramp, with one low spike in
        // column 3 and one high in column 7.
        QList<TPoint> points;
        for (int i = 0; i < 1000; ++i)
            points.append({double(i), double(i % 100)});
        points[350].value = -50;
        points[777].value = 500;
        const std::vector<qsizetype> picked = chosen(points, 0, 1000, 10);
        QVERIFY(std::is_sorted(picked.begin(), picked.end()));
        QVERIFY(std::adjacent_find(picked.begin(), picked.end()) == picked.end());
        // Two a column: each ramp's foot and top, and the spikes in their places.
        QCOMPARE(picked, (std::vector<qsizetype>{0,   99,  100, 199, 200, 299, 350, 399, 400, 499,
                                                 500, 599, 600, 699, 700, 777, 800, 899, 900, 999}));
    }

    void thePointsEitherSideOfTheRangeAreKept() {
        QList<TPoint> points{{-10, 7}};
        for (int i = 0; i < 1000; ++i)
            points.append({double(i), 1});
        points.append({2000, 8});
        points.append({3000, 9});
        const std::vector<qsizetype> picked = chosen(points, 0, 999, 5);
        QCOMPARE(picked.front(), 0);
        // Every point beyond the range is handed on; the caller passes one either side.
        QCOMPARE(picked[picked.size() - 2], points.size() - 2);
        QCOMPARE(picked.back(), points.size() - 1);
        QVERIFY(picked.size() <= 2 * 5 + 3);
    }

    void equalKeysKeepTheirOrder() {
        // A gap edge: the value and the baseline at one key, both kept, in their order.
        QList<TPoint> points;
        for (int i = 0; i < 400; ++i)
            points.append({double(i), 5});
        points.insert(200, {199, 0});
        const std::vector<qsizetype> picked = chosen(points, 0, 399, 2);
        QVERIFY(std::find(picked.begin(), picked.end(), 200) != picked.end());
        QVERIFY(std::is_sorted(picked.begin(), picked.end()));
    }
};

QTEST_GUILESS_MAIN(TestMinMaxColumns)
#include "tst_MinMaxColumns.moc"
