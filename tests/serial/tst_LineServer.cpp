// The line server with real TCP clients on the loopback interface.
#include "LineServer.h"
#include "StreamClients.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray lineNumber(int i) {
    return QByteArray("UTC Time  : line ") + QByteArray::number(i) + QByteArray(60, '.');
}

// Waits until the server has taken in `count` clients.
bool waitForClients(TLineServer &server, int count) {
    // A client's connect can succeed before the server has accepted it, as the kernel completes
    // the handshake. A line sent in between would not reach that client, so tests wait here before
    // sending.
    return QTest::qWaitFor([&] { return server.clientCount() == count; }, 3000);
}

} // namespace

// Server and clients share one thread, so nothing moves unless the event loop runs; the tests
// therefore wait with qWaitFor on a visible result. They judge the server by the bytes clients
// receive, by its counters and by its signals. The second argument of OnClientDisconnected is true
// for a client dropped for lagging and false for one that left.
class TestLineServer : public QObject {
    Q_OBJECT

    static std::unique_ptr<TLineServer> listening() {
        // "0" stands for loopback and a port chosen by the system, so tests running side by side
        // do not collide. A null result means that listening failed, which callers check first.
        auto server = std::make_unique<TLineServer>();
        const auto where = TLineServer::parseListenAddress(QStringLiteral("0"));
        if (!where || !server->listen(*where))
            return nullptr;
        return server;
    }

private Q_SLOTS:
    void listenAddressesAreReadAsAddressAndPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::newRow("port only: loopback") << "4001"
                                             << "127.0.0.1" << 4001;
        QTest::newRow("any v4") << "0.0.0.0:4001"
                                << "0.0.0.0" << 4001;
        QTest::newRow("one address") << "192.168.7.2:5000"
                                     << "192.168.7.2" << 5000;
        QTest::newRow("v6 in brackets") << "[::1]:4001"
                                        << "::1" << 4001;
        // The name is turned into the IPv4 loopback address; other host names are refused, as the
        // box.lan row shows.
        QTest::newRow("localhost") << "localhost:4001"
                                   << "127.0.0.1" << 4001;
        // Port 0 is valid input and must not be mistaken for a failed number conversion.
        QTest::newRow("system's choice") << "0"
                                         << "127.0.0.1" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("no port") << "127.0.0.1:"
                                 << "" << 0;
        // One more than 65535, the highest port.
        QTest::newRow("port too big") << "65536"
                                      << "" << 0;
        QTest::newRow("negative") << "-1"
                                  << "" << 0;
        QTest::newRow("sign") << "+4001"
                              << "" << 0;
        QTest::newRow("words") << "four"
                               << "" << 0;
        QTest::newRow("host name") << "box.lan:4001"
                                   << "" << 0;
        // "::1:4001" is itself a valid IPv6 address, so without brackets it is unclear where the
        // address ends and the port begins.
        QTest::newRow("v6 without brackets") << "::1:4001"
                                             << "" << 0;
    }
    void listenAddressesAreReadAsAddressAndPort() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, port);
        QString error;
        const auto where = TLineServer::parseListenAddress(text, &error);
        // An empty address in the row means that the text must be refused; the port column is then
        // not looked at.
        QCOMPARE(where.has_value(), !address.isEmpty());
        if (where) {
            QCOMPARE(where->address, QHostAddress(address));
            QCOMPARE(int(where->port), port);
        } else {
            // A refusal has to come with a reason for the user.
            QVERIFY(!error.isEmpty());
        }
    }

    void twoClientsReceiveTheSameLinesWithCrLf() {
        const auto server = listening();
        QVERIFY(server);
        QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
        TStreamReader a, b;
        QVERIFY(a.connectTo(server->serverPort()));
        QVERIFY(b.connectTo(server->serverPort()));
        QVERIFY(waitForClients(*server, 2));

        QByteArray expected;
        for (int i = 0; i < 100; ++i) {
            server->send(lineNumber(i));
            expected += lineNumber(i) + "\r\n";
        }
        // Bytes of every value pass as they are.
        QByteArray binary;
        // CR and LF are left out, as they would look like line ends in the stream. That leaves 254
        // values.
        for (int i = 0; i < 256; ++i)
            if (i != '\r' && i != '\n')
                binary.append(char(i));
        server->send(binary);
        expected += binary + "\r\n";

        // Both clients must have everything before either is compared, since one may be served
        // ahead of the other.
        QVERIFY(QTest::qWaitFor(
            [&] { return a.got.size() >= expected.size() && b.got.size() >= expected.size(); }));
        QCOMPARE(a.got, expected);
        QCOMPARE(b.got, expected);
        QCOMPARE(server->counters().accepted, 2u);
        // 100 numbered lines and the binary one. Lines are counted once each, not once per client.
        QCOMPARE(server->counters().linesSent, 101u);
    }

    void aClientThatJoinsLaterStartsAtTheNextWholeLineAndOneThatLeavesIsForgotten() {
        const auto server = listening();
        QVERIFY(server);
        QSignalSpy left(server.get(), &TLineServer::OnClientDisconnected);
        // Must not turn up later: the comparison with "first" below is for the whole of what the
        // client received.
        server->send("nobody hears this");
        auto late = std::make_unique<TStreamReader>();
        QVERIFY(late->connectTo(server->serverPort()));
        QVERIFY(waitForClients(*server, 1));
        server->send("first");
        QVERIFY(QTest::qWaitFor([&] { return late->got == "first\r\n"; }));

        // A client that closes looks like one that only stopped sending until a line cannot
        // reach it: the next lines find it gone.
        late->socket.disconnectFromHost();
        // The condition itself sends a probe each time it is polled. The first may still go out,
        // as the kernel learns of the closed peer only from its answer; a later one then fails and
        // the server lets the client go.
        QVERIFY(QTest::qWaitFor([&] {
            server->send("probe");
            return left.size() == 1;
        }));
        // False: the client left by itself and was not dropped for lagging.
        QCOMPARE(left.at(0).at(1).toBool(), false);
        QCOMPARE(server->clientCount(), 0);
        server->send("after"); // no client: nothing to do, nothing kept
        QCOMPARE(server->counters().droppedLagging, 0u);
    }

    void whatClientsSendIsDiscarded() {
        const auto server = listening();
        QVERIFY(server);
        TStreamReader a;
        QVERIFY(a.connectTo(server->serverPort()));
        QVERIFY(waitForClients(*server, 1));
        // Well beyond a line's worth of input, to show that the server reads it, throws it away
        // and goes on serving this client.
        a.socket.write(QByteArray(256 * 1024, 'j'));
        QTest::qWait(100);
        server->send("line");
        QVERIFY(QTest::qWaitFor([&] { return a.got == "line\r\n"; }));
        QCOMPARE(server->clientCount(), 1);
    }

    void aClientThatStopsReadingIsDroppedWhileTheOtherKeepsEveryLine() {
        const auto server = listening();
        QVERIFY(server);
        QSignalSpy left(server.get(), &TLineServer::OnClientDisconnected);
        TStreamReader reader;
        QVERIFY(reader.connectTo(server->serverPort()));
        TStalledClient stalled(server->serverPort());
        QVERIFY(stalled.connected());
        QVERIFY(waitForClients(*server, 2));

        // Three times the allowed lag, a burst at a time with the event loop between.
        const QByteArray line = lineNumber(0);
        // Each line takes at least 80 bytes with its CR LF. Were the limit 8000, this would give 3
        // * 8000 / 80 = 300 lines. The total comes out slightly above three times the limit, as
        // the later numbers have more digits.
        const int lines = int(3 * server->maxLag() / (line.size() + 2));
        QByteArray expected;
        for (int i = 0; i < lines; ++i) {
            server->send(lineNumber(i));
            expected += lineNumber(i) + "\r\n";
            if (i % 50 == 49)
                QCoreApplication::processEvents();
        }
        QVERIFY(QTest::qWaitFor([&] { return reader.got.size() >= expected.size(); }, 10000));
        // The sizes come first, so a shortfall is reported as two numbers; the contents are then
        // compared without printing them.
        QCOMPARE(reader.got.size(), expected.size());
        QVERIFY(reader.got == expected);

        QCOMPARE(server->counters().droppedLagging, 1u);
        // The remaining client is the reader, which has just been shown to hold every line.
        QCOMPARE(server->clientCount(), 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0).at(1).toBool(), true);
    }

    // A client may fall behind by up to the limit itself; only a line that would take it past
    // the limit drops it.
    void aClientIsDroppedOnlyWhenALineWouldTakeItPastTheLagLimit_data() {
        // The limit is derived from this as 20 - pastLimit: -1 gives 21, 0 gives 20 and 1 gives
        // 19, each against a line of 20 bytes.
        QTest::addColumn<int>("pastLimit"); // bytes behind after the line, less the limit
        QTest::addColumn<bool>("dropped");
        QTest::newRow("one byte under the limit") << -1 << false;
        QTest::newRow("exactly at the limit") << 0 << false;
        QTest::newRow("one byte over the limit") << 1 << true;
    }
    void aClientIsDroppedOnlyWhenALineWouldTakeItPastTheLagLimit() {
        QFETCH(int, pastLimit);
        QFETCH(bool, dropped);
        const auto server = listening();
        QVERIFY(server);
        QSignalSpy left(server.get(), &TLineServer::OnClientDisconnected);
        TStreamReader reader;
        QVERIFY(reader.connectTo(server->serverPort()));
        QVERIFY(waitForClients(*server, 1));

        // A line of 20 bytes with CR LF to a client with nothing queued yet: the limit is what
        // that line may take it to.
        const QByteArray line(18, 'x');
        // Set once the client is connected, so the new limit must apply to clients already there.
        server->setMaxLag(20 - pastLimit);
        server->send(line);
        // Read straight after send, with no event loop between: the decision to drop is made,
        // counted and signalled inside send.
        QCOMPARE(server->counters().droppedLagging, dropped ? 1u : 0u);
        QCOMPARE(server->clientCount(), dropped ? 0 : 1);
        QCOMPARE(left.size(), dropped ? 1 : 0);
        if (dropped) {
            QCOMPARE(left.at(0).at(1).toBool(), true);
            // The client's side learns of the drop only through the event loop, hence the wait.
            QVERIFY(
                QTest::qWaitFor([&] { return reader.socket.state() == QAbstractSocket::UnconnectedState; }));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return reader.got.size() >= 20; }));
            QCOMPARE(reader.got, line + "\r\n");
        }
    }

    void aReaderThatClosesItsSendingSideKeepsReceiving() {
        const auto server = listening();
        QVERIFY(server);
        QSignalSpy left(server.get(), &TLineServer::OnClientDisconnected);
        // As "socat - TCP:host:port </dev/null": connected, sends nothing, shuts its sending side.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server->serverPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0);
        // The server now reads an end of input, which looks the same as a client that has closed
        // altogether. It must not take that as the client leaving.
        QVERIFY(::shutdown(fd, SHUT_WR) == 0);
        QVERIFY(waitForClients(*server, 1));
        QTest::qWait(100); // the end of its input has reached the server
        QByteArray expected;
        for (int i = 0; i < 3; ++i) {
            server->send(lineNumber(i));
            expected += lineNumber(i) + "\r\n";
        }
        QByteArray got;
        QVERIFY(QTest::qWaitFor([&] {
            char buffer[4096];
            // Must not block: the server sends from this same thread, and its event loop runs only
            // between two polls of the condition.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // A result of -1 means nothing has come yet and 0 that the server closed; neither adds
            // bytes, and the polling goes on until the time is up.
            if (n > 0)
                got.append(buffer, n);
            return got.size() >= expected.size();
        }));
        ::close(fd);
        QCOMPARE(got, expected);
        QCOMPARE(server->clientCount(), 1);
        QVERIFY(left.isEmpty());
    }

    void everyRefusedClientIsReported() {
        const auto server = listening();
        QVERIFY(server);
        QSignalSpy refused(server.get(), &TLineServer::OnClientRefused);
        // 40 clients against the 32 allowed.
        std::vector<std::unique_ptr<TStreamReader>> readers;
        for (int i = 0; i < 40; ++i) {
            readers.push_back(std::make_unique<TStreamReader>());
            QVERIFY(readers.back()->connectTo(server->serverPort()));
        }
        // connectTo succeeds for the surplus clients too, as the kernel completes the handshake
        // before the server turns them away. Waiting for the sum to reach 40 makes sure that every
        // client has been decided on.
        QVERIFY(QTest::qWaitFor([&] { return server->clientCount() + refused.size() == 40; }));
        QCOMPARE(server->clientCount(), 32);
        QCOMPARE(refused.size(), 8);
        QCOMPARE(server->counters().refusedFull, 8u);
        for (const QList<QVariant> &report : refused) {
            QVERIFY(report.at(0).toString().startsWith(QStringLiteral("127.0.0.1:")));
            // The report carries the client's address and port as text, then the limit in force.
            QCOMPARE(report.at(1).toInt(), 32);
        }
        server->send("x");
        QVERIFY(QTest::qWaitFor([&] {
            // Counts the clients that got exactly this line. With 32 served, the other 8 have
            // received nothing or something else.
            int served = 0;
            for (const auto &reader : readers)
                served += reader->got == "x\r\n";
            return served == 32;
        }));
    }

    void clientsBeyondTheLimitAreTurnedAway() {
        const auto server = listening();
        QVERIFY(server);
        server->setMaxClients(1);
        TStreamReader a, b;
        QVERIFY(a.connectTo(server->serverPort()));
        // Settles who comes first: `a` takes the only place before `b` dials in.
        QVERIFY(waitForClients(*server, 1));
        QVERIFY(b.connectTo(server->serverPort()));
        // The refused client sees its connection closed instead of being left waiting.
        QVERIFY(QTest::qWaitFor([&] { return b.socket.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(server->counters().refusedFull, 1u);
        server->send("x");
        QVERIFY(QTest::qWaitFor([&] { return a.got == "x\r\n"; }));
        QVERIFY(b.got.isEmpty());
    }

    void anAddressInUseOrMistypedIsReportedWithTheText() {
        const auto first = listening();
        QVERIFY(first);
        TLineServer second;
        // The port is already held by `first`, so the system refuses this one.
        QVERIFY(!second.listen({QHostAddress(QHostAddress::LocalHost), first->serverPort()}));
        QVERIFY(!second.errorString().isEmpty());

        QString error;
        const QString inUse = QString::number(first->serverPort());
        QVERIFY(!second.listen(inUse, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot share the lines on %1: ").arg(inUse)),
                 qPrintable(error));
        // Longer than the prefix alone, so the system's reason does follow it; its wording varies
        // and is not compared.
        QVERIFY(error.size() > QStringLiteral("Cannot share the lines on %1: ").arg(inUse).size());
        // Fails on reading the text, so the message names the part that could not be understood.
        QVERIFY(!second.listen(QStringLiteral("box:4001"), &error));
        QCOMPARE(error, QStringLiteral("Cannot share the lines on box:4001: 'box' is not an IP address."));
        QVERIFY(!second.isListening());
        // After three failed attempts the same object can still listen, so a failure leaves
        // nothing behind that blocks a retry.
        QVERIFY(second.listen(QStringLiteral("127.0.0.1:0"), &error));
        QVERIFY(second.serverPort() != 0);
    }

    // Keeps the warning in the user's help text: rewording is free as long as both facts stay in
    // it.
    void theOptionTextSaysTheStreamIsUnauthenticatedAndLoopbackByDefault() {
        const QString text = TLineServer::optionDescription();
        QVERIFY(text.contains(QLatin1String("unauthenticated")));
        QVERIFY(text.contains(QLatin1String("127.0.0.1")));
    }
};

QTEST_GUILESS_MAIN(TestLineServer)
#include "tst_LineServer.moc"
