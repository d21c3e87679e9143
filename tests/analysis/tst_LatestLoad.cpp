// The loads of a window: one that ends at once is applied before start() returns, a slow one
// later with the busy cursor meanwhile, an overtaken one never, and a failure as its message.
#include "LatestLoad.h"

#include <QSemaphore>
#include <QtTest>

using namespace Tessmoor;

class TestLatestLoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aQuickLoadIsAppliedAtOnceAndASlowOneLaterWithTheBusyCursor() {
        QWidget window;
        int busyChanges = 0;
        TLatestLoad loads(&window, [&] { ++busyChanges; });
        QList<int> applied;
        auto apply = [&](TLoaded<int> &loaded) { applied.append(loaded.ok ? loaded.value : -1); };

        loads.start<int>([] { return 1; }, apply);
        QCOMPARE(applied, QList<int>{1});
        QVERIFY(!loads.isLoading());
        QCOMPARE(busyChanges, 0);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

        QSemaphore release;
        loads.start<int>(
            [&] {
                release.acquire();
                return 2;
            },
            apply, 20);
        QCOMPARE(applied, QList<int>{1});
        QVERIFY(loads.isLoading());
        QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
        QCOMPARE(busyChanges, 1);
        release.release();
        QTRY_VERIFY(!loads.isLoading());
        QCOMPARE(applied, (QList<int>{1, 2}));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(busyChanges, 2);
    }

    void theLatestLoadWinsAndTheBusySignLastsUntilEveryLoadHasEnded() {
        QWidget window;
        TLatestLoad loads(&window);
        QList<int> applied;
        auto apply = [&](TLoaded<int> &loaded) { applied.append(loaded.value); };
        QSemaphore first, second;
        loads.start<int>(
            [&] {
                first.acquire();
                return 1;
            },
            apply, 0);
        loads.start<int>(
            [&] {
                second.acquire();
                return 2;
            },
            apply, 0);
        second.release(); // the later one ends first and is shown
        QTRY_COMPARE(applied, QList<int>{2});
        QVERIFY(loads.isLoading());
        QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
        first.release(); // the overtaken one ends: nothing is shown, the busy sign goes
        QTRY_VERIFY(!loads.isLoading());
        QTest::qWait(20);
        QCOMPARE(applied, QList<int>{2});
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

        // A quick load after a slow one that is still under way overtakes it too.
        QSemaphore slow;
        loads.start<int>(
            [&] {
                slow.acquire();
                return 3;
            },
            apply, 0);
        loads.start<int>([] { return 4; }, apply);
        QCOMPARE(applied, (QList<int>{2, 4}));
        slow.release();
        QTRY_VERIFY(!loads.isLoading());
        QTest::qWait(20);
        QCOMPARE(applied, (QList<int>{2, 4}));
    }

    void aFailureReachesTheOutcomeAsItsMessage() {
        QWidget window;
        TLatestLoad loads(&window);
        std::optional<TLoaded<QString>> outcome;
        loads.start<QString>([]() -> QString { throw EError(QStringLiteral("Cannot open x_rx_data.txt")); },
                             [&](TLoaded<QString> &loaded) { outcome = loaded; });
        QVERIFY(outcome);
        QVERIFY(!outcome->ok);
        QCOMPARE(outcome->error, QStringLiteral("Cannot open x_rx_data.txt"));
        QVERIFY(outcome->value.isEmpty());
    }
};

QTEST_MAIN(TestLatestLoad)
#include "tst_LatestLoad.moc"
