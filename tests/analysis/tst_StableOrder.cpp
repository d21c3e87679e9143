// The linear stable sort gives exactly std::stable_sort's order: same keys, ties kept in
// the order they came, whatever the spread of the keys.
#include "StableOrder.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace Tessmoor;

namespace {

// One record to sort. The sort keys are taken from x, a and kind; serial is never a key, but the
// defaulted equality compares it too, so a list whose tied items came out swapped fails QCOMPARE
// although its keys are in order.
struct TItem {
    double x;
    qint64 a;
    int kind;
    int serial; // where it stood before sorting: tells ties apart
    bool operator==(const TItem &) const = default;
};

// Keys drawn from [-spread, spread] in steps of `step`: few distinct values give many ties.
QList<TItem> randomItems(qsizetype n, double base, double spread, double step, quint32 seed) {
    // A fixed seed gives the same list on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QList<TItem> items;
    for (qsizetype i = 0; i < n; ++i) {
        const double steps = std::floor(spread / step);
        // bounded() excludes its upper end, so the floor gives each whole number from -steps to
        // steps an equal share. With spread 2 and step 1, steps is 2, the draw lies in [0, 5) and
        // the offsets are -2 to 2. A spread of 0 leaves only base.
        const double x = base + step * std::floor(random.bounded(2 * steps + 1) - steps);
        // a runs from -3 to 3, so that integer keys are tried on both sides of zero.
        items.append({x, qint64(random.bounded(7)) - 3, int(random.bounded(4)), int(i)});
    }
    return items;
}

} // namespace

// QTest runs a slot once for each row that its _data partner adds. The sorting tests take
// std::stable_sort on a copy of the same input as the reference.
class TestStableOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderKeysCompareAsValues_data();
    void orderKeysCompareAsValues();
    void matchesStableSort_data();
    void matchesStableSort();
    void severalKeysMatchStableSort();
    void sortedListIsLeftAlone();
    void nearlyInOrderMatchesStableSort_data();
    void nearlyInOrderMatchesStableSort();
};

void TestStableOrder::orderKeysCompareAsValues_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("higher");
    // The two values lie about one second apart when counted in days (1/86400 is about
    // 0.000011574).
    QTest::newRow("positive") << 42430.5 << 42430.500011574;
    QTest::newRow("negative") << -2.5 << -2.25;
    QTest::newRow("across zero") << -1e-300 << 1e-300;
    // 5e-324 is the smallest positive double, the nearest neighbour of zero.
    QTest::newRow("zero and up") << 0.0 << 5e-324;
    QTest::newRow("large") << 1e300 << std::numeric_limits<double>::infinity();
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << -1e300;
}

void TestStableOrder::orderKeysCompareAsValues() {
    QFETCH(double, lower);
    QFETCH(double, higher);
    QVERIFY(orderKey(lower) < orderKey(higher));
    // The two zeros differ in their sign bit but compare equal as doubles, so they must share a
    // key; otherwise the sort would part items that std::stable_sort treats as ties.
    QCOMPARE(orderKey(-0.0), orderKey(0.0));
    QVERIFY(orderKey(qint64(-1)) < orderKey(qint64(0)));
    QVERIFY(orderKey(std::numeric_limits<qint64>::min()) < orderKey(std::numeric_limits<qint64>::max()));
}

void TestStableOrder::matchesStableSort_data() {
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("spread");
    QTest::addColumn<double>("step");
    QTest::newRow("short list") << qsizetype(100) << 42430.0 << 3.0 << 1.0 / 86400;
    QTest::newRow("a month of seconds") << qsizetype(50000) << 42430.0 << 15.0 << 1.0 / 86400;
    // Five distinct values for 20000 items, so about 4000 tie on each.
    QTest::newRow("few values, many ties") << qsizetype(20000) << 42430.0 << 2.0 << 1.0;
    QTest::newRow("around zero") << qsizetype(20000) << 0.0 << 1e6 << 0.25;
    QTest::newRow("centuries apart") << qsizetype(20000) << 0.0 << 1e5 << 1.0 / 86400;
    // Every key is equal, so the expected result is the input order itself.
    QTest::newRow("one value") << qsizetype(5000) << 7.0 << 0.0 << 1.0;
}

void TestStableOrder::matchesStableSort() {
    QFETCH(qsizetype, count);
    QFETCH(double, base);
    QFETCH(double, spread);
    QFETCH(double, step);
    QList<TItem> items = randomItems(count, base, spread, step, 7);
    QList<TItem> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TItem &a, const TItem &b) { return a.x < b.x; });
    stableSortByKeys(items, [](const TItem &i) { return orderKey(i.x); });
    QCOMPARE(items, expected);
}

void TestStableOrder::severalKeysMatchStableSort() {
    for (qsizetype count : {qsizetype(300), qsizetype(30000)}) {
        // x has 101 values, a 7 and kind 4, which makes 2828 combinations: 30000 items must tie on
        // all three keys, about ten to each.
        QList<TItem> items = randomItems(count, 0, 50, 1, 11);
        QList<TItem> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const TItem &a, const TItem &b) {
            if (a.a != b.a)
                return a.a < b.a;
            if (a.x != b.x)
                return a.x < b.x;
            return a.kind < b.kind;
        });
        // Key functions go from the most to the least significant, as in the comparator above.
        // kind is never negative here, so the cast to unsigned keeps its order.
        stableSortByKeys(
            items, [](const TItem &i) { return orderKey(i.a); }, [](const TItem &i) { return orderKey(i.x); },
            [](const TItem &i) { return quint64(i.kind); });
        QCOMPARE(items, expected);
    }
}

void TestStableOrder::sortedListIsLeftAlone() {
    QList<TItem> items = randomItems(10000, 100, 50, 1, 3);
    std::stable_sort(items.begin(), items.end(), [](const TItem &a, const TItem &b) { return a.x < b.x; });
    // This copy shares its storage with items, so any write access to items during the sort would
    // detach it and change the pointer compared below.
    const QList<TItem> before = items;
    const TItem *data = items.constData();
    stableSortByKeys(items, [](const TItem &i) { return orderKey(i.x); });
    QCOMPARE(items, before);
    QCOMPARE(items.constData(), data); // not copied: nothing was detached or rewritten
}

void TestStableOrder::nearlyInOrderMatchesStableSort_data() {
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<double>("spread");
    QTest::addColumn<int>("perThousandOutOfPlace");
    // As a jumping clock's events: in order but for a few, merged back in; past an eighth
    // the radix passes take over, with the same order.
    QTest::newRow("one in a thousand") << qsizetype(20000) << 5000.0 << 1;
    QTest::newRow("ties among the moved") << qsizetype(20000) << 40.0 << 30;
    QTest::newRow("just under an eighth") << qsizetype(8000) << 5000.0 << 120;
    QTest::newRow("past an eighth") << qsizetype(8000) << 5000.0 << 200;
    QTest::newRow("moved ones first and last") << qsizetype(5000) << 1e6 << 50;
}

void TestStableOrder::nearlyInOrderMatchesStableSort() {
    QFETCH(qsizetype, count);
    QFETCH(double, spread);
    QFETCH(int, perThousandOutOfPlace);
    QList<TItem> items = randomItems(count, 0, spread, 1, 5);
    std::stable_sort(items.begin(), items.end(), [](const TItem &a, const TItem &b) { return a.x < b.x; });
    // Items taken out and put back elsewhere, their serials kept, so that ties must come
    // back in the order the list has now.
    QRandomGenerator random(9);
    // The count is rounded down: 8000 items at 120 per thousand make 960 moves, below the eighth
    // of 1000, and at 200 they make 1600.
    for (qsizetype moves = count * perThousandOutOfPlace / 1000; moves > 0; --moves) {
        const TItem moved = items.takeAt(random.bounded(items.size()));
        // takeAt has shortened the list by one; adding 1 to the bound lets the item also land at
        // the very end.
        items.insert(random.bounded(items.size() + 1), moved);
    }
    // Serials now number the current positions, so within equal x they must rise in the sorted
    // list.
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].serial = int(i);
    QList<TItem> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TItem &a, const TItem &b) { return a.x < b.x; });
    stableSortByKeys(items, [](const TItem &i) { return orderKey(i.x); });
    QCOMPARE(items, expected);
}

// No application object is created; these tests use only lists and numbers.
QTEST_APPLESS_MAIN(TestStableOrder)
#include "tst_StableOrder.moc"
