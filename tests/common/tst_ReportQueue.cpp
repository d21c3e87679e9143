// Report lines for a descriptor nobody reads: queued without waiting, bounded, the dropped
// ones counted and said once the reader is back; and what outside text looks like in them.
#include "EventReport.h"
#include "ReportQueue.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
QByteArray notice(quint64 count) {
    return "dropped " + QByteArray::number(count) + '\n';
}

// What comes through the pipe until it ends with `end` (or 5 s pass).
QByteArray readUntil(int fd, const QByteArray &end) {
    QByteArray got;
    QDeadlineTimer deadline(5000);
    while (!got.endsWith(end) && !deadline.hasExpired()) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else
            QThread::msleep(5);
    }
    return got;
}
} // namespace

class TestReportQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFullPipeNeverHoldsTheWriterAndTheDroppedAreSaid();
    void outsideTextIsShownNotObeyed_data();
    void outsideTextIsShownNotObeyed();
};

void TestReportQueue::aFullPipeNeverHoldsTheWriterAndTheDroppedAreSaid() {
    int pipe[2];
    QVERIFY(::pipe2(pipe, O_CLOEXEC) == 0);
    ::fcntl(pipe[1], F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, '.');
    qsizetype filled = 0;
    while (::write(pipe[1], filler.constData(), size_t(filler.size())) > 0)
        filled += filler.size();
    // To the last byte, so the writer's first line waits for the reader.
    while (::write(pipe[1], ".", 1) > 0)
        ++filled;
    ::fcntl(pipe[1], F_SETFL, 0); // the queue's writes block, as on a real standard error
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    {
        TReportQueue queue(pipe[1], notice, 1000);
        QElapsedTimer clock;
        clock.start();
        // 100 bytes each: ten fit, and one more once the (stuck) writer has taken its line. The pushes never
        // wait for the pipe (a blocking write would hang here).
        for (int i = 0; i < 50; ++i)
            queue.push(QByteArray::number(i).rightJustified(99, '-') + '\n');
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!queue.drain(100));
        QVERIFY(queue.dropped() >= 38 && queue.dropped() <= 40);
        const quint64 dropped = queue.dropped();
        const QByteArray got = readUntil(pipe[0], notice(dropped));
        QCOMPARE(got.left(filled), QByteArray(filled, '.'));
        const QList<QByteArray> lines = got.mid(filled).split('\n');
        // In order, then the count once. The first ten always fit; the writer may take its line
        // only after later ones were dropped, and then one later line fits too.
        QCOMPARE(lines.size(), int(50 - dropped) + 2);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(lines[i], QByteArray::number(i).rightJustified(99, '-'));
        for (int i = 10; i < int(50 - dropped); ++i)
            QVERIFY2(lines[i - 1] < lines[i], lines[i].constData());
        QCOMPARE(lines[lines.size() - 2], "dropped " + QByteArray::number(dropped));
        QVERIFY(queue.drain(1000));
        queue.push("after\n");
        QVERIFY(queue.drain(1000));
        QCOMPARE(readUntil(pipe[0], "after\n"), QByteArray("after\n"));
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

void TestReportQueue::outsideTextIsShownNotObeyed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("Fix, Mode : 3D , Fine") << QStringLiteral("Fix, Mode : 3D , Fine");
    QTest::newRow("line feed") << QByteArray("a\nProgram: forged") << QStringLiteral("a\\nProgram: forged");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QStringLiteral("a\\rb");
    QTest::newRow("escape sequence") << QByteArray("\x1b[2Jx") << QStringLiteral("\\x1b[2Jx");
    QTest::newRow("tab, NUL, DEL") << QByteArray("\t\0\x7f", 3) << QStringLiteral("\\t\\x00\\x7f");
    QTest::newRow("high byte, backslash") << QByteArray("\xe9\\") << QStringLiteral("\\xe9\\x5c");
}

void TestReportQueue::outsideTextIsShownNotObeyed() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(EventReport::visible(QByteArrayView(bytes)), shown);
    // Text (already decoded) keeps its letters and shows its control characters the same way.
    if (!bytes.contains('\xe9'))
        QCOMPARE(EventReport::visible(QString::fromLatin1(bytes)),
                 QString(shown).replace(QLatin1String("\\x5c"), QLatin1String("\\")));
    QCOMPARE(EventReport::visible(QStringLiteral("caf\u00e9 \u009b")), QStringLiteral("caf\u00e9 \\x9b"));
}

QTEST_GUILESS_MAIN(TestReportQueue)
#include "tst_ReportQueue.moc"
