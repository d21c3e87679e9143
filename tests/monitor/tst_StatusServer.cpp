// The status server in its own thread: what it answers while the monitor's thread is busy or
// stopping. The rest of --http is tried through the program itself (tst_CardwynHttp).
#include "HttpRequestHead.h"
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
    void aRequestHeadIsReadWithinItsBounds_data();
    void aRequestHeadIsReadWithinItsBounds();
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
    QVERIFY(waited.elapsed() >= TStatusServer::FactsTimeoutMs - 100);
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

// The head reader on its own, fed whole and a byte at a time: what it takes, what it refuses
// and what it leaves for the next request.
void TestStatusServer::aRequestHeadIsReadWithinItsBounds_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status"); // 0: complete, else the refusal
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("body");
    QTest::addColumn<QByteArray>("left"); // what stays for the next request
    const QByteArray line(THttpRequestHead::MaxLineBytes, 'a');
    QByteArray many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i <= THttpRequestHead::MaxHeaders; ++i)
        many += "X-A: 1\r\n";
    QTest::newRow("GET") << QByteArray("GET /metrics?x=1 HTTP/1.1\r\nHost: a\r\n\r\n") << 0
                         << QByteArray("/metrics") << false << false << QByteArray();
    QTest::newRow("pipelined") << QByteArray("GET / HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n") << 0
                               << QByteArray("/") << false << false << QByteArray("GET /x HTTP/1.1\r\n");
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: a\n\n") << 0 << QByteArray("/") << false
                             << false << QByteArray();
    QTest::newRow("HTTP/1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0 << QByteArray("/") << true << false
                              << QByteArray();
    QTest::newRow("HTTP/1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n")
                                         << 0 << QByteArray("/") << false << false << QByteArray();
    QTest::newRow("Connection: close") << QByteArray("GET / HTTP/1.1\r\nconnection: upgrade, CLOSE\r\n\r\n")
                                       << 0 << QByteArray("/") << true << false << QByteArray();
    QTest::newRow("a body") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << 0
                            << QByteArray("/") << true << true << QByteArray("hello");
    QTest::newRow("chunked") << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 0
                             << QByteArray("/") << true << true << QByteArray();
    QTest::newRow("empty body") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 0
                                << QByteArray("/") << false << false << QByteArray();
    QTest::newRow("longest header") << "GET / HTTP/1.1\r\nX: " + line.left(line.size() - 3) + "\r\n\r\n"
                                    << 0 << QByteArray("/") << false << false << QByteArray();
    QTest::newRow("header too long") << "GET / HTTP/1.1\r\nX: " + line + "\r\n\r\n"
                                     << 431 << QByteArray() << false << false << QByteArray();
    QTest::newRow("request line too long") << "GET /" + line + " HTTP/1.1\r\n\r\n"
                                           << 414 << QByteArray() << false << false << QByteArray();
    QTest::newRow("too many headers") << many + "\r\n"
                                      << 431 << QByteArray() << false << false << QByteArray();
    QTest::newRow("no request line") << QByteArray("\x16\x03\x01 hello\r\n") << 400 << QByteArray() << false
                                     << false << QByteArray();
    QTest::newRow("HTTP/2") << QByteArray("PRI * HTTP/2.0\r\n\r\n") << 400 << QByteArray() << false << false
                            << QByteArray();
    QTest::newRow("bad length") << QByteArray("GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400
                                << QByteArray() << false << false << QByteArray();
}

void TestStatusServer::aRequestHeadIsReadWithinItsBounds() {
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, path);
    QFETCH(bool, closeAfter);
    QFETCH(bool, body);
    QFETCH(QByteArray, left);
    for (const bool byByte : {false, true}) {
        THttpRequestHead head;
        QByteArray rest;
        if (byByte) {
            qsizetype at = 0;
            while (at < input.size() && head.state() == THttpRequestHead::TState::Reading) {
                QByteArray one = input.mid(at++, 1);
                head.feed(one);
                QVERIFY(one.isEmpty() || head.state() == THttpRequestHead::TState::Rejected);
            }
            rest = input.mid(at);
        } else {
            rest = input;
            head.feed(rest);
        }
        if (status == 0) {
            QCOMPARE(head.state(), THttpRequestHead::TState::Complete);
            QCOMPARE(head.path(), path);
            QCOMPARE(head.closeAfter(), closeAfter);
            QCOMPARE(head.body(), body);
            QCOMPARE(rest, left);
        } else {
            QCOMPARE(head.state(), THttpRequestHead::TState::Rejected);
            QCOMPARE(head.rejectStatus(), status);
        }
    }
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
