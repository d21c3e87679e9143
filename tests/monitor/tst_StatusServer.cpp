// The status server in its own thread: what it answers while the monitor's thread is busy or
// stopping. The rest of --http is tried through the program itself (tst_CardwynHttp).
#include "HttpRequestHead.h"
#include "MonitorCore.h"
#include "RegistryVariables.h"
#include "StatusBoard.h"
#include "StatusServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "DayCount.h"

#include <QJsonObject>
#include <atomic>
#include <future>
#include <memory>
#include <vector>

using namespace Cardwyn;

namespace {
// One GET on a fresh connection, from a thread of its own so the test's thread can stay busy:
// the answer's status code, or 0 without an answer.
std::future<int> getLater(quint16 port, const QByteArray &path) {
    // The explicit async policy makes this run on another thread; the default policy may put the
    // work off until get(), which would run it on the thread meant to stay busy. Port and path are
    // copied in because the lambda goes on after getLater() has returned.
    return std::async(std::launch::async, [port, path] {
        // The socket is made inside the lambda because a QTcpSocket belongs to the thread that
        // creates it. That thread has no event loop, so the blocking waitFor calls move the data.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return 0;
        socket.write("GET " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n");
        // Reads only until the first line end, as the status line is enough, and gives up after 10
        // s of silence. "HTTP/1.1 " is nine characters, so the three from position 9 are the code:
        // "200" becomes 200. A cut or foreign answer gives 0, which no test takes for a status.
        QByteArray answer;
        while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // "HTTP/1.1 200 OK"
        return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
    });
}
} // namespace

// Qt Test runs the private slots in the order declared here: initTestCase() once, then init()
// before each test, and again for each row that a _data slot supplies. So every row starts with a
// new core and board, while the temporary folder and the settings path are shared by the whole
// run.
class TestStatusServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void aBusyMonitorStillGetsThePageAndSaysSoForItsState();
    void stoppingAnswersTheRequestThatWaitsForTheFacts();
    void theBoardPublishesItsStateAfterEachChangeAndEveryQuarterSecond();
    void pipelinedRequestsGetOneAnswerEachInOrder();
    void pipelinedRequestsToAStuckMonitorAreAnsweredAtOnce();
    void peersKeptAnsweredYieldAPlaceToOneThatWaits();
    void aRequestHeadIsReadWithinItsBounds_data();
    void aRequestHeadIsReadWithinItsBounds();
    void theDayLogCountersAreMetrics_data();
    void theDayLogCountersAreMetrics();
    void theLastClosedDaysSealIsInTheMetricsAndTheStatus();
    void thePageLeadsWithNotLoggingAndTheGaugesFollowTheLink_data();
    void thePageLeadsWithNotLoggingAndTheGaugesFollowTheLink();
    void aSatelliteListedTwiceIsOneSeries();
    void theMinutesOfALoadedLogComeFromItsWellFormedTimeLines();

private:
    // Declared first and so destroyed last: the folder outlives the core that has it as its log
    // folder.
    QTemporaryDir FTemp;
    std::unique_ptr<TMonitorCore> FCore;
    // Built on *FCore and reports that core's state, so it must go before the core does. Being
    // declared after it sees to that at the end of the run; init() has to do it by hand.
    std::unique_ptr<TStatusBoard> FBoard;
};

void TestStatusServer::initTestCase() {
    QVERIFY(FTemp.isValid());
    // setPath() affects only QSettings objects made after it, so it comes before initialise(). It
    // keeps the settings of the user who runs the tests out of them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       FTemp.filePath(QStringLiteral("settings")));
    RegistryVariables::initialise(QStringLiteral("/test/Cardwyn"));
}

void TestStatusServer::init() {
    // The assignment to FCore below destroys the previous core, so the board that refers to it has
    // to be gone by then.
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
    // Port 0 lets the system pick a free port, so test runs side by side don't collide;
    // serverPort() tells which one it was.
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    // This thread runs no event loop from here on: the monitor is busy, and then stuck.
    QElapsedTimer busy;
    // Started before the first requests so that the sleep further down only adds what is missing.
    // If they took 300 ms of a 2000 ms limit, it sleeps 2000 + 200 - 300 = 1900 ms; its qMax keeps
    // a negative rest from turning into a huge unsigned one.
    busy.start();
    // get() blocks this thread without running its event loop, so a 200 can only come from work
    // done on the server's own thread.
    QCOMPARE(getLater(server.serverPort(), "/").get(), 200);
    // Its state of a moment ago is answered at once: no request waits for the monitor.
    QElapsedTimer waited;
    waited.start();
    // Unlike the page, this path needs published facts. The test does not call startPublishing()
    // itself, so it relies on facts being there from setting up the server, before this thread
    // went busy.
    QCOMPARE(getLater(server.serverPort(), "/metrics").get(), 200);
    QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
    // Nothing published for its 2 s: stuck, and said so at once, well within a scraper's
    // usual 10 s timeout.
    QThread::msleep(ulong(qMax<qint64>(0, TStatusServer::FactsTimeoutMs + 200 - busy.elapsed())));
    waited.restart();
    QCOMPARE(getLater(server.serverPort(), "/metrics").get(), 503);
    QCOMPARE(getLater(server.serverPort(), "/status.json").get(), 503);
    QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
    // The page does not depend on the facts and keeps its 200 while the two state paths give 503.
    // The retry macro after this one runs the event loop between attempts, which is what lets the
    // board publish again; each attempt is a new request.
    QCOMPARE(getLater(server.serverPort(), "/").get(), 200);
    // Once the monitor runs again, the state is there.
    QTRY_COMPARE_WITH_TIMEOUT(getLater(server.serverPort(), "/status.json").get(), 200, 5000);
}

void TestStatusServer::theBoardPublishesItsStateAfterEachChangeAndEveryQuarterSecond() {
    // A board that has not begun to publish has a null facts pointer, so readers have to check it
    // before use.
    QVERIFY(!FBoard->snapshot().latest().facts);
    // The first publication happens inside this call: the facts are checked straight after it,
    // before any event loop has run.
    FBoard->startPublishing();
    TStatusSnapshot::TRead read = FBoard->snapshot().latest();
    QVERIFY(read.facts);
    QCOMPARE(read.facts->linesReceived, 0);
    // Two complete lines in one call, which is where the count of 2 below comes from.
    FCore->feed("UTC Time  : 12:00:01 07.03.16\r\nFix, Mode : 3D , Fine\r\n");
    // Published once the event loop comes round, not at each line.
    QCOMPARE(FBoard->snapshot().latest().facts->linesReceived, 0);
    // The retry macro runs the event loop while it waits; a plain compare here would still see 0,
    // as the one above does.
    QTRY_COMPARE(FBoard->snapshot().latest().facts->linesReceived, 2);
    QCOMPARE(FBoard->snapshot().latest().facts->fixMode, QStringLiteral("3D , Fine"));
    // Without changes, again and again (every quarter of a second): its age says the monitor
    // runs, well inside the limit past which the page calls it stuck. Timed loosely, as a busy
    // machine delays timers.
    for (int i = 0; i < 3; ++i) {
        // Holding the old facts by shared_ptr keeps their memory in use, so a later publication
        // cannot land at the same address. That is what makes the plain pointer comparison below
        // proof of a new publication.
        const std::shared_ptr<const TStatusFacts> before = FBoard->snapshot().latest().facts;
        QTRY_VERIFY_WITH_TIMEOUT(FBoard->snapshot().latest().facts != before, 5000);
    }
    QVERIFY(FBoard->snapshot().latest().ageMs < TStatusServer::FactsTimeoutMs);
}

// Destroys a server right after it has taken a request, and expects the client to get a whole
// answer and not a cut connection.
void TestStatusServer::stoppingAnswersTheRequestThatWaitsForTheFacts() {
    // On the heap, so that the test can destroy it in the middle and not only at the end of the
    // scope.
    auto server = std::make_unique<TStatusServer>(*FBoard);
    QString error;
    QVERIFY2(server->listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    auto answer = getLater(server->serverPort(), "/metrics");
    // The request has reached the server and waits for this thread, which does not look.
    QElapsedTimer waited;
    waited.start();
    // Sleeps and does not process events, so this thread's event loop stays still. The count is
    // raised on the server's side; the 5 s limit keeps a request that never arrives from hanging
    // the test, and the compare below then reports it.
    while (server->requests() == 0 && waited.elapsed() < 5000)
        QThread::msleep(5);
    QCOMPARE(server->requests(), quint64(1));
    // The destructor may run before or after the answer has left, depending on timing. Either way
    // the client must read 200; a connection closed without an answer would give 0.
    server.reset();
    QCOMPARE(answer.get(), 200);
}

void TestStatusServer::pipelinedRequestsGetOneAnswerEachInOrder() {
    TStatusServer server(*FBoard);
    QString error;
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    // Pipelined, the last one closing: each answered once, in the order asked (the metrics
    // and the state alternate), and nothing after the last.
    auto answers = std::async(std::launch::async, [port = server.serverPort()] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return QByteArray();
        QByteArray requests;
        // Even numbers ask for the metrics and odd ones for the state, so i = 0 is /metrics and i
        // = 7 is /status.json. The ninth request, added below, is /metrics again and carries the
        // close.
        for (int i = 0; i < 8; ++i)
            requests += i % 2 ? "GET /status.json HTTP/1.1\r\nHost: test\r\n\r\n"
                              : "GET /metrics HTTP/1.1\r\nHost: test\r\n\r\n";
        socket.write(requests + "GET /metrics HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n");
        QByteArray got;
        // No answers are counted here: the loop ends when the server closes the connection, or
        // after 5 s without data. An answer too many would therefore be read as well and spoil the
        // count of nine.
        while (socket.waitForReadyRead(5000))
            got += socket.readAll();
        // Picks up bytes that arrived together with the disconnect, when waitForReadyRead() may
        // already have returned false.
        return got + socket.readAll();
    });
    // Polls the future and does not call get() at once, because the macro runs this thread's event
    // loop meanwhile. The board can so go on publishing, and no answer turns into a 503 for old
    // facts.
    QTRY_VERIFY_WITH_TIMEOUT(answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    const QByteArray got = answers.get();
    QList<QByteArray> types;
    // "\r\nContent-Type: " is 16 characters, so the value starts at + 16. It is cut at the next
    // ';' and then at the first '\r', as a type without parameters would otherwise run on to a ';'
    // in later text. "text/plain; ..." gives "text/plain".
    for (qsizetype at = got.indexOf("\r\nContent-Type: "); at >= 0;
         at = got.indexOf("\r\nContent-Type: ", at + 1))
        types << got.mid(at + 16, got.indexOf(';', at) - at - 16).split('\r').front();
    // Eight requests from the loop and the closing one. The media types below stand for the paths:
    // they alternate only if the answers kept the order of the requests.
    QCOMPARE(got.count("HTTP/1.1 200 OK"), 9);
    QCOMPARE(types.size(), 9);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(types[i], i % 2 ? QByteArray("application/json") : QByteArray("text/plain"));
    QCOMPARE(types[8], QByteArray("text/plain"));
}

void TestStatusServer::pipelinedRequestsToAStuckMonitorAreAnsweredAtOnce() {
    TStatusServer server(*FBoard);
    QString error;
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    // A constexpr local, so the lambda below can use it without capturing it.
    constexpr int Requests = 8;
    // This thread (the monitor) runs no event loop from here on: once it has published nothing
    // for its 2 s it is stuck, and eight requests in one write are all told so at once.
    QThread::msleep(TStatusServer::FactsTimeoutMs + 200);
    auto answers = std::async(std::launch::async, [port = server.serverPort()] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return QByteArray();
        QByteArray requests;
        for (int i = 0; i < Requests; ++i)
            requests += "GET /metrics HTTP/1.1\r\nHost: test\r\n\r\n";
        // All requests go out in one write and none asks to close, so the connection stays open
        // and the reader has to know by counting when it is done.
        socket.write(requests);
        QByteArray got;
        // Bounds the whole read, while the 5 s in the loop bounds only each single wait; a server
        // that trickled its answers could otherwise keep the loop going.
        QDeadlineTimer deadline(30000);
        while (got.count("HTTP/1.1 ") < Requests && !deadline.hasExpired() && socket.waitForReadyRead(5000))
            got += socket.readAll();
        return got;
    });
    // Started after the thread was launched, and the sleep above is not in it. If each request
    // waited out the 2 s limit in turn, eight would take about 16 s, so the bound of 2 s below
    // tells waiting from answering at once.
    QElapsedTimer waited;
    waited.start();
    const QByteArray got = answers.get();
    const qint64 answeredMs = waited.elapsed();
    QCOMPARE(got.count("HTTP/1.1 503 "), Requests);
    QVERIFY2(answeredMs < 2000,
             qPrintable(QStringLiteral("%1 pipelined requests to a stuck monitor took %2 ms")
                            .arg(Requests)
                            .arg(answeredMs)));
}

void TestStatusServer::peersKeptAnsweredYieldAPlaceToOneThatWaits() {
    TStatusServer server(*FBoard);
    TStatusLimits limits;
    // Shortened so the test need not sit through the default; set before listen(), so it holds
    // from the first connection on.
    limits.stallMs = 300;
    server.setLimits(limits);
    QString error;
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1:0"), &error), qPrintable(error));
    const quint16 port = server.serverPort();
    // Every place held by a peer that asks for the page every 20 ms and reads its answers, so
    // none of them ever goes a moment without an answer, for 4 s.
    std::atomic<int> connected = 0;
    // Takes the counter by reference. The future is declared after it and so destroyed first, and
    // the future of an async task waits for its thread, so the counter outlives the thread even if
    // a check below returns early.
    auto holders = std::async(std::launch::async, [port, &connected] {
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < TStatusServer::MaxConnections; ++i) {
            peers.push_back(std::make_unique<QTcpSocket>());
            peers.back()->connectToHost(QHostAddress::LocalHost, port);
            if (peers.back()->waitForConnected(5000))
                ++connected;
        }
        QElapsedTimer holding;
        holding.start();
        while (holding.elapsed() < 4000) {
            for (const auto &peer : peers) {
                // A peer whose place was taken stays away: it does not reconnect, so it cannot
                // compete with the newcomer for the place.
                if (peer->state() != QAbstractSocket::ConnectedState)
                    continue;
                peer->write("GET / HTTP/1.1\r\nHost: test\r\n\r\n");
                // This thread has no event loop, so these short waits are what sends the request
                // and fetches the answer. What is read is thrown away; it only must not pile up.
                peer->waitForBytesWritten(100);
                peer->waitForReadyRead(1);
                peer->readAll();
            }
            QThread::msleep(20);
        }
    });
    // Both ends are checked, as a client's connect can succeed in the system's queue before the
    // server has accepted it. Only when the server too counts every place as taken is the next
    // connection one too many.
    QTRY_COMPARE(connected.load(), TStatusServer::MaxConnections);
    QTRY_COMPARE(server.connections(), TStatusServer::MaxConnections);
    // Gives the peers time to get into their asking loop, so the newcomer meets places in active
    // use and not merely open ones.
    QThread::msleep(200);
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(getLater(port, "/").get(), 200);
    const qint64 answeredMs = waited.elapsed();
    // Waits out the rest of the 4 s so that no peer thread runs on into the checks; the time was
    // taken before, so this wait is not part of it.
    holders.get();
    // About the 300 ms a waiting peer is made to wait, well before the holders let go.
    QVERIFY2(
        answeredMs < 2500,
        qPrintable(QStringLiteral("answered after %1 ms, while every place was kept busy").arg(answeredMs)));
    // A place had to be given up for the newcomer, and the server's count has to show it.
    QVERIFY(server.refused() >= 1);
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
    // Exactly as long as a line may be; the rows below put a few bytes more or less around it to
    // sit on either side of the limit.
    const QByteArray line(THttpRequestHead::MaxLineBytes, 'a');
    QByteArray many = "GET / HTTP/1.1\r\n";
    // The <= is meant: it makes MaxHeaders + 1 headers, one more than is taken.
    for (int i = 0; i <= THttpRequestHead::MaxHeaders; ++i)
        many += "X-A: 1\r\n";
    // The query is cut off, so "/metrics?x=1" is served as "/metrics".
    QTest::newRow("GET") << QByteArray("GET /metrics?x=1 HTTP/1.1\r\nHost: a\r\n\r\n") << 0
                         << QByteArray("/metrics") << false << false << QByteArray();
    // Reading stops right after the blank line. The start of the second request stays in the
    // buffer untouched, although it is not complete yet.
    QTest::newRow("pipelined") << QByteArray("GET / HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n") << 0
                               << QByteArray("/") << false << false << QByteArray("GET /x HTTP/1.1\r\n");
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: a\n\n") << 0 << QByteArray("/") << false
                             << false << QByteArray();
    // HTTP/1.0 closes unless asked to keep alive, HTTP/1.1 the other way round; this row and the
    // next are the two sides of the older rule.
    QTest::newRow("HTTP/1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0 << QByteArray("/") << true << false
                              << QByteArray();
    QTest::newRow("HTTP/1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n")
                                         << 0 << QByteArray("/") << false << false << QByteArray();
    // The header's name and its value are matched in either case, and close counts anywhere in the
    // comma-separated list.
    QTest::newRow("Connection: close") << QByteArray("GET / HTTP/1.1\r\nconnection: upgrade, CLOSE\r\n\r\n")
                                       << 0 << QByteArray("/") << true << false << QByteArray();
    // The body is noticed but not read, so "hello" is still in the buffer. Closing after the
    // answer keeps those bytes from being taken for the next request line.
    QTest::newRow("a body") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << 0
                            << QByteArray("/") << true << true << QByteArray("hello");
    QTest::newRow("chunked") << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 0
                             << QByteArray("/") << true << true << QByteArray();
    QTest::newRow("empty body") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 0
                                << QByteArray("/") << false << false << QByteArray();
    // "X: " is three characters, so with MaxLineBytes - 3 more the line is exactly at the limit
    // and is accepted; the line end does not count. The next row is three bytes over and gets 431.
    QTest::newRow("longest header") << "GET / HTTP/1.1\r\nX: " + line.left(line.size() - 3) + "\r\n\r\n"
                                    << 0 << QByteArray("/") << false << false << QByteArray();
    QTest::newRow("header too long") << "GET / HTTP/1.1\r\nX: " + line + "\r\n\r\n"
                                     << 431 << QByteArray() << false << false << QByteArray();
    QTest::newRow("request line too long") << "GET /" + line + " HTTP/1.1\r\n\r\n"
                                           << 414 << QByteArray() << false << false << QByteArray();
    QTest::newRow("too many headers") << many + "\r\n"
                                      << 431 << QByteArray() << false << false << QByteArray();
    // There is no blank line in this input: a bad first line is refused at its end, without
    // waiting for the rest of the head.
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
    // A network may split a head anywhere, so each row must come out the same in one piece and
    // byte by byte.
    for (const bool byByte : {false, true}) {
        THttpRequestHead head;
        QByteArray rest;
        if (byByte) {
            qsizetype at = 0;
            // Stops as soon as the reader has decided, since bytes after a finished head belong to
            // the next request.
            while (at < input.size() && head.state() == THttpRequestHead::TState::Reading) {
                QByteArray one = input.mid(at++, 1);
                head.feed(one);
                // feed() removes what it has used from the buffer it is given. While the head goes
                // on, each byte must be taken; only one that brings a refusal may be left behind.
                QVERIFY(one.isEmpty() || head.state() == THttpRequestHead::TState::Rejected);
            }
            // What was never fed is the remainder here, as at already points past the last byte
            // given. For the POST row the loop ends after the blank line, which leaves "hello",
            // the same as in one piece.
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
            // For a refused head only the state and the status are compared; path, flags and
            // remainder in those rows are placeholders.
            QCOMPARE(head.state(), THttpRequestHead::TState::Rejected);
            QCOMPARE(head.rejectStatus(), status);
        }
    }
}

// Supplies main() with a QCoreApplication, so no display is needed. The test functions after it
// are already declared in the class, so it need not stand last.
QTEST_GUILESS_MAIN(TestStatusServer)
// Each of the day log's counters is a counter of its own in /metrics, with its HELP and
// TYPE, as the facts of the moment carry it.
void TestStatusServer::theDayLogCountersAreMetrics_data() {
    // An index and not the member pointer itself, since a column's type has to be known to Qt's
    // meta-type system. The numbers must follow the order of the array in the test.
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
    QTest::newRow("seal records") << 10 << QByteArray("cardwyn_daylog_seal_records_total");
    QTest::newRow("seal failures") << 11 << QByteArray("cardwyn_daylog_seal_failures_total");
}

void TestStatusServer::theDayLogCountersAreMetrics() {
    QFETCH(int, field);
    QFETCH(QByteArray, sample);
    qint64 TDayLogStats::*const counters[] = {
        &TDayLogStats::bytesWritten,   &TDayLogStats::appends,       &TDayLogStats::rewrites,
        &TDayLogStats::changedOutside, &TDayLogStats::writeFailures, &TDayLogStats::movedAside,
        &TDayLogStats::linesLoaded,    &TDayLogStats::linesDropped,  &TDayLogStats::linesRescued,
        &TDayLogStats::rescueFiles,    &TDayLogStats::sealRecords,   &TDayLogStats::sealFailures};
    TStatusFacts facts = FBoard->facts(1.0);
    // With all the others at 0, the odd value set below can turn up only where its own counter is
    // written, and the count of one proves it is not given out twice or under another name.
    for (qint64 TDayLogStats::*counter : counters)
        facts.logging.dayLog.*counter = 0;
    facts.logging.dayLog.*counters[field] = 123456789;
    const QByteArray m = metricsText(facts);
    // The newline in front ties the sample to the start of a line, so a longer name that ends the
    // same way does not pass.
    QVERIFY2(m.contains('\n' + sample + " 123456789\n"), m.constData());
    QCOMPARE(m.count(" 123456789\n"), 1);
    // HELP and TYPE belong to the family, without labels:
    // cardwyn_daylog_writes_total{way="append"} is looked up as cardwyn_daylog_writes_total, which
    // the rewrites share.
    const QByteArray name = sample.contains('{') ? sample.left(sample.indexOf('{')) : sample;
    QVERIFY(m.contains("# HELP " + name + ' '));
    QVERIFY(m.contains("# TYPE " + name + " counter\n"));
    QVERIFY(name.endsWith("_total"));
    // From the monitor's own log: what it has done so far.
    QVERIFY(metricsText(FBoard->facts(1.0)).contains("\ncardwyn_daylog_writes_total{way=\"append\"} "));
}

void TestStatusServer::theLastClosedDaysSealIsInTheMetricsAndTheStatus() {
    TStatusFacts facts = FBoard->facts(1.0);
    // A default seal head stands for no closed day so far: the metrics then leave the sample out.
    facts.logging.sealed = TSealHead();
    QVERIFY(!metricsText(facts).contains("cardwyn_daylog_sealed_info"));
    // The key must be there and hold null. A missing key would give an undefined value, for which
    // isNull() is false.
    QVERIFY(statusJson(facts).value(QLatin1String("sealed")).isNull());
    facts.logging.sealed.fileName = QStringLiteral("2026-12-15_rx_data.txt");
    facts.logging.sealed.bytes = 27544320;
    facts.logging.sealed.sha256 = QByteArray(64, 'a');
    facts.logging.sealed.chain = QByteArray(64, 'b');
    facts.logging.sealed.time = "2026-12-16T00:00:00.120Z";
    const QByteArray m = metricsText(facts);
    // The info sample carries its facts in the labels and has the constant value 1; the size,
    // being a number, is a gauge of its own below.
    QVERIFY2(m.contains("\ncardwyn_daylog_sealed_info{file=\"2026-12-15_rx_data.txt\",sha256=\"" +
                        QByteArray(64, 'a') + "\",chain=\"" + QByteArray(64, 'b') + "\"} 1\n"),
             m.constData());
    QVERIFY(m.contains("\ncardwyn_daylog_sealed_bytes 27544320\n"));
    const QJsonObject sealed = statusJson(facts).value(QLatin1String("sealed")).toObject();
    QCOMPARE(sealed.value(QLatin1String("file")).toString(), QStringLiteral("2026-12-15_rx_data.txt"));
    QCOMPARE(sealed.value(QLatin1String("bytes")).toDouble(), 27544320.0);
    QCOMPARE(sealed.value(QLatin1String("sha256")).toString(), QString(64, QLatin1Char('a')));
    QCOMPARE(sealed.value(QLatin1String("chain")).toString(), QString(64, QLatin1Char('b')));
}

namespace {
// A time on one fixed day in UTC, as the day count the facts use, so the expected texts depend
// neither on the clock nor on the time zone of the machine.
double at(int h, int m, int s) {
    return DayCount::fromDateTime(QDateTime(QDate(2016, 3, 7), QTime(h, m, s), Qt::UTC));
}

// Goes through the data table as an int, hence the casts there and back.
enum class TTrouble { None, LogToDiskOff, FolderLocked, WriteFailing, Silent, ReceivingAfterRetry, Stopped };
} // namespace

// What the page puts first and which receiver gauges /metrics gives, for each state of the
// link and of the day log.
void TestStatusServer::thePageLeadsWithNotLoggingAndTheGaugesFollowTheLink_data() {
    QTest::addColumn<int>("trouble");
    QTest::addColumn<QString>("headline");  // its start
    QTest::addColumn<bool>("gauges");       // the receiver's gauges are there
    QTest::addColumn<QString>("linkState"); // cardwyn_link_state's 1
    QTest::addColumn<QString>("retries");   // part of the retries row
    QTest::newRow("receiving") << int(TTrouble::None) << "Receiving" << true << "receiving"
                               << "none";
    QTest::newRow("log to disk off") << int(TTrouble::LogToDiskOff) << "NOT LOGGING: \"Log to disk\" is off"
                                     << true << "receiving"
                                     << "none";
    QTest::newRow("folder locked")
        << int(TTrouble::FolderLocked)
        << "NOT LOGGING: The day logs in /var/lib/gps are written by another monitor" << true << "receiving"
        << "none";
    QTest::newRow("write failing")
        << int(TTrouble::WriteFailing)
        << "NOT LOGGING: the write failed, 12 lines kept for the next minute mark: "
           "No space left on device"
        << true << "receiving"
        << "none";
    // From 10:20:31 to the fixed now of 10:25:00 is 4 min 29 s, and the text gives whole minutes,
    // rounded down.
    QTest::newRow("silent")
        << int(TTrouble::Silent) << "Silent for 4 min (since 10:20:31 UTC), retry 3" << false << "silent"
        << "3, the last at 10:24:00 UTC (Receiver silent since 10:20:31 UTC); now: Silent for "
           "4 min";
    QTest::newRow("receiving after a retry")
        << int(TTrouble::ReceivingAfterRetry) << "Receiving" << true << "receiving"
        << "3, the last at 10:24:00 UTC (Receiver silent since 10:20:31 UTC); receiving since 10:24:10 UTC";
    QTest::newRow("stopped") << int(TTrouble::Stopped) << "Stopped" << false << "stopped"
                             << "none";
}

void TestStatusServer::thePageLeadsWithNotLoggingAndTheGaugesFollowTheLink() {
    QFETCH(int, trouble);
    QFETCH(QString, headline);
    QFETCH(bool, gauges);
    QFETCH(QString, linkState);
    QFETCH(QString, retries);
    // Filled by hand, without a core or a board, so each value is known. What follows is a healthy
    // monitor, and each case of the switch changes only what its trouble needs. The logging switch
    // is not set here, so the healthy rows rely on its default being on.
    TStatusFacts f;
    f.now = at(10, 25, 0);
    f.startedAt = at(8, 0, 0);
    f.link.state = TLinkState::Receiving;
    f.link.port = QStringLiteral("/dev/ttyUSB0");
    f.link.since = at(8, 0, 2);
    f.lastLineAt = at(10, 24, 59);
    f.linesReceived = 5000;
    f.fixMode = QStringLiteral("3D , Fine");
    f.fixSeen = true;
    f.pdop = 3;
    f.view.labels = {QStringLiteral("05"), QStringLiteral("12")};
    f.view.levels = {3, 7};
    f.view.shown = 2;
    f.view.withSignal = 2;
    f.view.good = 1;
    f.viewSeen = true;
    f.logging.port = f.link.port;
    f.logging.logPath = QStringLiteral("/var/lib/gps/2016-03-07_rx_data.txt");
    f.logging.linesToday = 5000;
    // The source of "12 lines kept" in the headline of the failing write.
    f.logging.unsaved = 12;
    switch (TTrouble(trouble)) {
    case TTrouble::None:
        break;
    case TTrouble::LogToDiskOff:
        f.logging.logging = false;
        break;
    // The failure text is set as well as the lock, and the headline must then give the lock's
    // reason and not speak of a failed write.
    case TTrouble::FolderLocked:
        f.logging.lockedBy = QStringLiteral(
            "The day logs in /var/lib/gps are written by another monitor, process 77 (Cardwyn) on box; this "
            "one does not write there.");
        f.logging.failure = f.logging.lockedBy;
        break;
    case TTrouble::WriteFailing:
        f.logging.failure = QStringLiteral("No space left on device");
        break;
    case TTrouble::Silent:
        f.lastLineAt = at(10, 20, 31);
        // The list on the right is built completely before it is assigned, so f.link.port is still
        // the old port when it is read.
        f.link = {TLinkState::Silent, f.link.port, at(10, 20, 31), 3, QString(), true};
        f.retries = 3;
        f.lastRetryAt = at(10, 24, 0);
        f.retryReason = QStringLiteral("Receiver silent since 10:20:31 UTC");
        break;
    // The link is well again, but the count and reason of the retries stay on show, now with the
    // time since which it receives.
    case TTrouble::ReceivingAfterRetry:
        f.link.since = at(10, 24, 10);
        f.retries = 3;
        f.lastRetryAt = at(10, 24, 0);
        f.retryReason = QStringLiteral("Receiver silent since 10:20:31 UTC");
        break;
    case TTrouble::Stopped:
        f.link = {TLinkState::Stopped, f.link.port, at(10, 22, 0), 0, QString(), true};
        f.lastLineAt = at(10, 21, 59);
        break;
    }
    const QJsonObject json = statusJson(f);
    QVERIFY2(json.value(QLatin1String("headline")).toString().startsWith(headline),
             qPrintable(json.value(QLatin1String("headline")).toString()));
    // Taken from the expected headline, so the table needs no column of its own and the two cannot
    // disagree.
    const bool notLogging = headline.startsWith(QLatin1String("NOT LOGGING"));
    QCOMPARE(json.value(QLatin1String("logging")).toBool(), !notLogging);
    QCOMPARE(json.value(QLatin1String("stale")).toBool(), !gauges);
    // Measured against 10:25:00: 10:24:59 is 1 s ago, 10:20:31 is 4 min 29 s and so 4 min,
    // 10:21:59 is 3 min 1 s and so 3 min.
    QCOMPARE(json.value(QLatin1String("lastLineText")).toString(),
             gauges                                  ? QStringLiteral("last line 10:24:59 UTC, 1 s ago")
             : TTrouble(trouble) == TTrouble::Silent ? QStringLiteral("last line 10:20:31 UTC, 4 min ago")
                                                     : QStringLiteral("last line 10:21:59 UTC, 3 min ago"));
    QVERIFY2(json.value(QLatin1String("retriesText")).toString().startsWith(retries),
             qPrintable(json.value(QLatin1String("retriesText")).toString()));
    // Minutes are counted from midnight with the running one included: 10 * 60 + 25 = 625, and one
    // more makes 626. No minute is marked in these facts, so it is 0 of them in every row.
    QCOMPARE(json.value(QLatin1String("coverageText")).toString(),
             QStringLiteral("0 of 626 minutes (0%) hold a line; the monitor runs since 08:00:00 UTC"));

    const QByteArray m = metricsText(f);
    QVERIFY(m.contains(("\ncardwyn_logging " + QByteArray(notLogging ? "0" : "1") + '\n')));
    QVERIFY2(m.contains("\ncardwyn_link_state{state=\"" + linkState.toLatin1() + "\"} 1\n"), m.constData());
    // Each known state has its sample in every answer, with 0 for those that don't apply; the loop
    // below checks that exactly one is 1.
    QCOMPARE(m.count("\ncardwyn_link_state{"), qsizetype(std::size(AllLinkStates)));
    qsizetype ones = 0;
    for (const QByteArray &line : m.split('\n'))
        ones += line.startsWith("cardwyn_link_state{") && line.endsWith("} 1");
    QCOMPARE(ones, 1);
    // The fix and the satellites stay filled in for the silent and stopped rows too, so it is the
    // link's state that must take these gauges away; old values would otherwise look current.
    for (const char *gauge :
         {"\ncardwyn_fix_3d 1\n", "\ncardwyn_lock_fine 1\n", "\ncardwyn_pdop 3\n",
          "\ncardwyn_satellites_listed 2\n", "\ncardwyn_satellites_good 1\n",
          "\ncardwyn_signal_level{prn=\"05\"} 3\n", "\ncardwyn_signal_level{prn=\"12\"} 7\n"})
        QVERIFY2(m.contains(gauge) == gauges, gauge);
    // A family without samples is left out whole, HELP and TYPE too.
    QCOMPARE(m.contains("# TYPE cardwyn_signal_level "), gauges);
}

void TestStatusServer::aSatelliteListedTwiceIsOneSeries() {
    TStatusFacts f;
    f.link.state = TLinkState::Receiving;
    // Only the first three entries are listed, as shown is 3, so the fourth label has no level and
    // is not used. The empty label has level 4 but nothing to name a series by, and gives none.
    f.view.labels = {QStringLiteral("07"), QStringLiteral("07"), QString(), QStringLiteral("--")};
    f.view.levels = {5, 2, 4};
    f.view.shown = 3;
    f.viewSeen = true;
    const QByteArray m = metricsText(f);
    // The same name and labels may appear only once in a scrape, so the two entries for "07"
    // become one sample. Its 5 is both the first and the higher of the two levels.
    QCOMPARE(m.count("\ncardwyn_signal_level{"), 1);
    QVERIFY(m.contains("\ncardwyn_signal_level{prn=\"07\"} 5\n"));
}

void TestStatusServer::theMinutesOfALoadedLogComeFromItsWellFormedTimeLines() {
    // A minute's number is hour * 60 + minute, so 12:52 is 12 * 60 + 52 = 772 and 23:59 is 1439,
    // the last of the 1440 bits.
    const QByteArray log = "UTC Time  : 00:00:59 07.03.16\r\n" // minute 0
                           "PDOP      :  3\r\n"
                           "UTC Time  : 12:52:01 07.03.16\r\n"   // 772
                           "UTC Time  : 12:52:30 07.03.16\r\n"   // 772 again
                           "UTC Time  : 12:53:01 20/12\r\n"      // cut: no date, no minute
                           "UTC Time  :  9:05:00 07.03.16\r\n"   // blank-padded hour
                           "utc time  : 13:00:00 07.03.16\r\n"   // not a time line
                           "x UTC Time  : 14:00:00 07.03.16\r\n" // not at a line's start
                           "UTC Time  : 25:61:00 07.03.16\r\n"   // no such time
                           "UTC Time  : 23:59:00 07.03.16";      // 1439, without a line end
    const std::bitset<1440> minutes = timeLineMinutes({log});
    // Two lines share minute 772, so the four accepted lines set three bits. The exact count also
    // shows that the rejected lines left nothing behind, such as 545 for the blank-padded 9:05.
    QCOMPARE(minutes.count(), size_t(3));
    QVERIFY(minutes.test(0));
    QVERIFY(minutes.test(772));
    QVERIFY(minutes.test(1439));
}

#include "tst_StatusServer.moc"
