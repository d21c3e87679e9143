// The status server in its own thread: what it answers while the monitor's thread is busy or
// stopping. The rest of --http is tried through the program itself (tst_CardwynHttp).
#include "MonitorCore.h"
#include "RegistryVariables.h"
#include "StatusBoard.h"
#include "StatusServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>

using namespace Cardwyn;

namespace {
// One GET on a fresh connection, from a thread of its own so the test's thread can stay busy:
// the answer's status code, or 0 without an answer.
std::future<int> getLater(quint16 port, const QByteArray &path) {
    return std::async(std::launch::async, [port, path] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return 0;
        socket.write("GET " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // "HTTP/1.1 200 OK"
        return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
    });
}
} // namespace

class TestStatusServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void aBusyMonitorStillGetsThePageAndSaysSoForItsState();
    void stoppingAnswersTheRequestThatWaitsForTheFacts();
    void theDayLogCountersAreMetrics_data();
    void theDayLogCountersAreMetrics();

private:
    QTemporaryDir FTemp;
    std::unique_ptr<TMonitorCore> FCore;
    std::unique_ptr<TStatusBoard> FBoard;
};

void TestStatusServer::initTestCase() {
    QVERIFY(FTemp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FTemp.filePath(QStringLiteral("settings")));
    RegistryVariables::initialise(QStringLiteral("/test/Cardwyn"));
}

void TestStatusServer::init() {
    FBoard.reset();
    TMonitorOptions options;
    options.logFolder = FTemp.path();
    options.port = QStringLiteral("/dev/null-status-server");
    FCore = std::make_unique<TMonitorCore>(options);
    FBoard = std::make_unique<TStatusBoard>(*FCore);
}

void TestStatusServer::aBusyMonitorStillGetsThePageAndSaysSoForItsState() {
    TStatusServer server(*FBoard);
    QString error;
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    // This thread runs no event loop from here on: the monitor is stuck.
    QCOMPARE(getLater(server.serverPort(), "/").get(), 200);
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(getLater(server.serverPort(), "/metrics").get(), 503);
    // After the monitor's 2 s, well within a scraper's usual 10 s timeout.
    const qint64 answeredMs = waited.elapsed();
    QVERIFY2(
        answeredMs >= 1900 && answeredMs < 5000,
        qPrintable(QStringLiteral("a stuck monitor was answered 503 after %1 ms, not after its 2 s limit")
                       .arg(answeredMs)));
    // Once the monitor runs again, the state is there.
    auto metrics = getLater(server.serverPort(), "/status.json");
    QTRY_VERIFY(metrics.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QCOMPARE(metrics.get(), 200);
}

void TestStatusServer::stoppingAnswersTheRequestThatWaitsForTheFacts() {
    auto server = std::make_unique<TStatusServer>(*FBoard);
    QString error;
    QVERIFY2(server->listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    auto answer = getLater(server->serverPort(), "/metrics");
    // The request has reached the server and waits for this thread, which does not look.
    QElapsedTimer waited;
    waited.start();
    while (server->requests() == 0 && waited.elapsed() < 5000)
        QThread::msleep(5);
    QCOMPARE(server->requests(), quint64(1));
    server.reset();
    QCOMPARE(answer.get(), 200);
}

QTEST_GUILESS_MAIN(TestStatusServer)
// Each of the day log's counters is a counter of its own in /metrics, with its HELP and
// TYPE, as the facts of the moment carry it.
void TestStatusServer::theDayLogCountersAreMetrics_data() {
    QTest::addColumn<int>("field"); // into the counters below
    QTest::addColumn<QByteArray>("sample");
    QTest::newRow("bytes") << 0 << QByteArray("cardwyn_daylog_written_bytes_total");
    QTest::newRow("appends") << 1 << QByteArray("cardwyn_daylog_writes_total{way=\"append\"}");
    QTest::newRow("rewrites") << 2 << QByteArray("cardwyn_daylog_writes_total{way=\"rewrite\"}");
    QTest::newRow("changed outside") << 3 << QByteArray("cardwyn_daylog_changed_outside_total");
    QTest::newRow("failures") << 4 << QByteArray("cardwyn_daylog_write_failures_total");
    QTest::newRow("moved aside") << 5 << QByteArray("cardwyn_daylog_moved_aside_total");
    QTest::newRow("loaded") << 6 << QByteArray("cardwyn_daylog_lines_loaded_total");
    QTest::newRow("not logged") << 7 << QByteArray("cardwyn_daylog_lines_not_logged_total");
    QTest::newRow("rescued lines") << 8 << QByteArray("cardwyn_daylog_lines_rescued_total");
    QTest::newRow("rescue files") << 9 << QByteArray("cardwyn_daylog_rescue_files_total");
}

void TestStatusServer::theDayLogCountersAreMetrics() {
    QFETCH(int, field);
    QFETCH(QByteArray, sample);
    qint64 TDayLogStats::*const counters[] = {&TDayLogStats::bytesWritten,  &TDayLogStats::appends,
                                              &TDayLogStats::rewrites,      &TDayLogStats::changedOutside,
                                              &TDayLogStats::writeFailures, &TDayLogStats::movedAside,
                                              &TDayLogStats::linesLoaded,   &TDayLogStats::linesDropped,
                                              &TDayLogStats::linesRescued,  &TDayLogStats::rescueFiles};
    TStatusFacts facts = FBoard->facts(1.0);
    for (qint64 TDayLogStats::*counter : counters)
        facts.logging.dayLog.*counter = 0;
    facts.logging.dayLog.*counters[field] = 123456789;
    const QByteArray m = metricsText(facts);
    QVERIFY2(m.contains('\n' + sample + " 123456789\n"), m.constData());
    QCOMPARE(m.count(" 123456789\n"), 1);
    const QByteArray name = sample.contains('{') ? sample.left(sample.indexOf('{')) : sample;
    QVERIFY(m.contains("# HELP " + name + ' '));
    QVERIFY(m.contains("# TYPE " + name + " counter\n"));
    QVERIFY(name.endsWith("_total"));
    // From the monitor's own log: what it has done so far.
    QVERIFY(metricsText(FBoard->facts(1.0)).contains("\ncardwyn_daylog_writes_total{way=\"append\"} "));
}

#include "tst_StatusServer.moc"
