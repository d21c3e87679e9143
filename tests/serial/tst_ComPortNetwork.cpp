// The port on a raw TCP connection: against an in-process server, and against the real
// ser2net bridging a pseudo-terminal, as a serial device server would on a mast.
#include "ComPort.h"
#include "ErrorOf.h"
#include "Errors.h"
#include "PtyPair.h"
#include "Ser2net.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Returns 296 bytes: the 256 byte values in ascending order, then 40 bytes of text. The first part
// holds NUL, XON and XOFF (0x11, 0x13) and 0xFF, which a terminal's flow control or a telnet layer
// would swallow or change, so an equal result at the far end shows a transparent path.
QByteArray everyByteAndLines() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // CR LF followed by LF CR: a newline translation anywhere on the way would change the length
    // or the order here.
    bytes.append("UTC Time  : 12:00:00\r\n\n\rSats: 12,31,05\r\n");
    return bytes;
}

// Collects what the port hands over, from its construction on.
class TReceived {
public:
    // Only signals emitted after this point are collected, so a test creates the collector before
    // the far end sends anything.
    explicit TReceived(TComPort &port) {
        QObject::connect(&port, &TComPort::OnRxBuf, &FContext,
                         [this](const QByteArray &b) { FBytes.append(b); });
    }
    // What has come once `count` bytes are there or the time is up.
    QByteArray wait(qsizetype count, int timeoutMs = 5000) {
        (void)QTest::qWaitFor([&] { return FBytes.size() >= count; }, timeoutMs);
        // After a timeout this is whatever did arrive, so the caller's comparison shows the
        // difference. With a count of 0 the condition holds at once and the bytes so far are
        // returned without running the event loop.
        return FBytes;
    }
    void clear() { FBytes.clear(); }

private:
    // The receiver object of the connection. The tests declare the port before the collector, so
    // the port is destroyed later; the connection ends with this object, and no late signal can
    // reach a lambda whose `this` is gone.
    QObject FContext;
    QByteArray FBytes;
};

QString tcpName(quint16 port) {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

// A listening socket whose accept queue is full: further connections get no answer.
class TBlackHole {
public:
    // Binds to port 0 so that the system picks a free port, then reads the choice back with
    // getsockname. If one of these steps fails, port() stays 0 and no filler is started.
    TBlackHole() {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&at), size) != 0 || ::listen(FListener, 0) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr *>(&at), &size) != 0)
            return;
        FPort = ntohs(at.sin_port);
        // With a backlog of 0 the kernel queues hardly any finished connection. Nobody calls
        // accept, so the fillers use up that room and the next caller's SYN goes unanswered.
        for (int &filler : FFillers) {
            // Non-blocking, because the connects that find the queue full would otherwise hang the
            // constructor.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&at), sizeof at);
        }
        // Gives the loopback handshakes time to fill the queue before a test dials in.
        QThread::msleep(50);
    }
    // Descriptors that were never opened are still -1; closing those just fails with EBADF.
    ~TBlackHole() {
        for (int filler : FFillers)
            ::close(filler);
        ::close(FListener);
    }
    quint16 port() const { return FPort; }

private:
    int FListener = -1;
    int FFillers[3] = {-1, -1, -1};
    quint16 FPort = 0;
};

// ser2net listens a moment after it starts (seconds on a slow machine: the wait ends as soon
// as it does).
bool openWhenReady(TComPort &port) {
    // Bounds each single attempt. The setting stays on the port after the return, so later opens
    // use it too.
    port.setConnectTimeout(500);
    // Checked only between attempts, so the last one may run past the 30 seconds.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        try {
            port.Open();
            return true;
        } catch (const EError &) {
            // Runs the event loop while pausing, so that pending work of the port is handled
            // between two attempts.
            QTest::qWait(50);
        }
    }
    return false;
}

// The in-process far end: a server with the one connection it accepted.
struct TFarEnd {
    // The order is listen, then the port's Open, then accept, then use of `socket`. Open can
    // succeed before accept, because the kernel completes the handshake for a listening socket by
    // itself.
    QTcpServer server;
    // Owned by `server` as its child object. A test that deletes it earlier must also set it to
    // null, since accept() takes a new connection only while this is null.
    QTcpSocket *socket = nullptr;
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    bool accept() {
        if (!socket && server.waitForNewConnection(3000))
            socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    // Needs an accepted connection. Ends when `count` bytes are there or nothing has come for 3
    // seconds, so the result may be shorter than asked, or longer if more was waiting.
    QByteArray read(qsizetype count) {
        QByteArray got;
        // Bytes already buffered are checked first: waitForReadyRead waits for new data and would
        // sit out its timeout although the answer is there.
        while (got.size() < count && (socket->bytesAvailable() > 0 || socket->waitForReadyRead(3000)))
            got.append(socket->readAll());
        return got;
    }
};

} // namespace

// Both ends of the in-process tests live in one thread, so each wait either runs the event loop
// (QTest::qWaitFor, qWait) or blocks on one socket with a waitFor call. Each test builds its own
// port and far end; the only thing the tests share is the settings directory.
class TestComPortNetwork : public QObject {
    Q_OBJECT
    QTemporaryDir FSettingsDir;

private Q_SLOTS:
    // Redirects the user's native settings to a temporary directory, so that StoreSettings leaves
    // the real configuration alone. setPath affects only QSettings objects created afterwards,
    // hence here, before the first test.
    void initTestCase() {
        QVERIFY(FSettingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettingsDir.path());
    }

    void bytesFromTheFarEndArriveUnchangedAndWritesGetThere() {
        TFarEnd far;
        QVERIFY(far.listen());
        TComPort port(tcpName(far.server.serverPort()));
        // The spy is attached before Open, and its count is read right after without running the
        // event loop: OnAfterOpen has to be emitted before Open returns.
        QSignalSpy opened(&port, &TComPort::OnAfterOpen);
        port.Open();
        QVERIFY(port.Connected());
        QCOMPARE(opened.size(), 1);
        QVERIFY(far.accept());

        const QByteArray bytes = everyByteAndLines();
        TReceived received(port);
        // In two pieces, split inside a CR LF, as a network may deliver them.
        far.socket->write(bytes.left(270));
        // Hands the first piece to the kernel now; without the flush and the pause both writes
        // could leave as one.
        far.socket->flush();
        QTest::qWait(20);
        far.socket->write(bytes.mid(270));
        QCOMPARE(received.wait(bytes.size()), bytes);

        port.Write(bytes);
        QCOMPARE(far.read(bytes.size()), bytes);
    }

    void theFarEndClosingIsALostPortAndOpenTriesAgain() {
        TFarEnd far;
        QVERIFY(far.listen());
        TComPort port(tcpName(far.server.serverPort()));
        QSignalSpy closed(&port, &TComPort::OnAfterClose);
        port.Open();
        QVERIFY(far.accept());
        // What was sent before the end still arrives.
        TReceived received(port);
        far.socket->write("last line\r\n");
        far.socket->disconnectFromHost();
        // The loss is noticed from the event loop alone; the test makes no call on the port
        // meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return closed.size() == 1; }, 3000));
        // wait(0) adds no waiting, so the line must have been handed over by the time OnAfterClose
        // was seen.
        QCOMPARE(received.wait(0), QByteArray("last line\r\n"));
        QVERIFY(!port.Connected());
        QVERIFY(port.Lost());
        QVERIFY(!port.LastError().isEmpty());

        // The server is still there: the next open connects again.
        delete far.socket;
        // Makes accept() take the new connection instead of reporting the old one.
        far.socket = nullptr;
        port.Open();
        QVERIFY(port.Connected());
        QVERIFY(!port.Lost());
        QVERIFY(far.accept());
        // The collector is still connected to the same port object. Clearing it makes the 7 bytes
        // awaited next the new ones.
        received.clear();
        far.socket->write("again\r\n");
        QCOMPARE(received.wait(7), QByteArray("again\r\n"));
    }

    void closingByTheOwnerIsNotLostAndSendsNoLateSignal() {
        TFarEnd far;
        QVERIFY(far.listen());
        TComPort port(tcpName(far.server.serverPort()));
        QSignalSpy closed(&port, &TComPort::OnAfterClose);
        port.Open();
        QVERIFY(far.accept());
        port.Close();
        // A second Close must do nothing: the count below stays at 1.
        port.Close();
        QCOMPARE(closed.size(), 1);
        QTest::qWait(50); // a queued report of the connection's end must not count as a loss
        QCOMPARE(closed.size(), 1);
        QVERIFY(!port.Lost());
        QVERIFY(!port.Connected());
        // Writing to a closed port raises an error that names the port, rather than dropping the
        // bytes silently.
        QCOMPARE(errorOf([&] { port.Write("x"); }),
                 QStringLiteral("COM Port Error: Port not open on %1").arg(port.Port()));
    }

    void aRefusedConnectionRaisesAtOnceWithTheReason() {
        const QString name = tcpName(freePort());
        TComPort port(name);
        QSignalSpy opened(&port, &TComPort::OnAfterOpen);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(errorOf([&] { port.Open(); }),
                 QStringLiteral("COM Port Error: Unable to open com port on ") + name);
        // A refusal comes back immediately on loopback, so a second is ample; a longer time would
        // mean that Open had waited for a timeout.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!port.Connected());
        QCOMPARE(opened.size(), 0);
        // The exception names only the port; the system's reason is kept in LastError.
        QVERIFY2(port.LastError().contains(QLatin1String("refused"), Qt::CaseInsensitive),
                 qPrintable(port.LastError()));
    }

    void anOpenThatGetsNoAnswerGivesUpWithinTheConnectTimeout_data() {
        QTest::addColumn<QString>("name");
        // A host that never answers, a name no server knows, a name that is no address.
        QTest::newRow("no answer") << "no answer";
        // The .invalid domain is reserved and never resolves.
        QTest::newRow("unknown host") << "tcp://no-such-host.invalid:4001";
        // 99999 is above 65535, the highest TCP port.
        QTest::newRow("malformed") << "tcp://box:99999";
    }
    void anOpenThatGetsNoAnswerGivesUpWithinTheConnectTimeout() {
        QFETCH(QString, name);
        TBlackHole silent;
        if (name == QLatin1String("no answer"))
            name = tcpName(silent.port());
        TComPort port(name);
        port.setConnectTimeout(400);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(errorOf([&] { port.Open(); }),
                 QStringLiteral("COM Port Error: Unable to open com port on ") + name);
        // Leaves 1100 ms beyond the 400 ms timeout for a slow machine, yet is far shorter than the
        // system's own connect timeout.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!port.Connected());
        QVERIFY(!port.LastError().isEmpty());
        // Only this row has a fixed text; for the others it is enough that a reason is given.
        if (QTest::currentDataTag() == QLatin1String("no answer"))
            QCOMPARE(port.LastError(), QStringLiteral("Connection timed out"));
    }

    void aWriteTheFarEndNeverTakesGivesUpAndDropsTheConnection() {
        TFarEnd far;
        QVERIFY(far.listen());
        TComPort port(tcpName(far.server.serverPort()));
        port.setWriteStallTimeout(300);
        QSignalSpy closed(&port, &TComPort::OnAfterClose);
        port.Open();
        QVERIFY(far.accept());
        // QTcpSocket stops reading once it holds 1024 bytes, so the rest backs up into the
        // kernel's buffers and then into the writer. The 64 << 20 bytes written next are 64 MiB.
        far.socket->setReadBufferSize(1024); // the far end stops taking bytes
        // More than the system's buffers on both sides can hold.
        QCOMPARE(errorOf([&] { port.Write(QByteArray(64 << 20, 'x')); }),
                 QStringLiteral("COM Port Error: Write timed out on %1").arg(port.Port()));
        QVERIFY(!port.Connected());
        // A connection dropped by a stalled write counts as lost, unlike one closed by its owner,
        // and OnAfterClose has been emitted by the time Write raises.
        QVERIFY(port.Lost());
        QCOMPARE(closed.size(), 1);
    }

    void theSerialSettingsOfANetworkPortAreStoredButNotApplied() {
        TFarEnd far;
        QVERIFY(far.listen());
        const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Ostwyn\\Cardwyn");
        TComPort port(tcpName(far.server.serverPort()));
        port.setBaudRate(TBaudRate::br4800);
        port.setParity(TParity::Even);
        port.Open();
        QVERIFY(far.accept());
        // Differs from the 4800 set before opening, so the value loaded below shows that a change
        // made while connected is stored as well.
        port.setBaudRate(TBaudRate::br115200); // no device to apply it to: no effect, no error
        port.setDTR(false);
        port.StoreSettings(path);
        QVERIFY(port.Connected());

        // A fresh port that has been given nothing: the name, rate and parity checked here can
        // come only from the store.
        TComPort loaded;
        loaded.LoadSettings(path);
        QCOMPARE(loaded.Port(), port.Port());
        QCOMPARE(loaded.BaudRate(), TBaudRate::br115200);
        QCOMPARE(loaded.Parity(), TParity::Even);
    }

    // ser2net, the usual serial device server, in raw mode in front of a pseudo-terminal.
    void throughSer2netBytesPassUnchangedBothWays() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TSer2net bridge(pty.slavePath());
        if (!bridge.available())
            QSKIP("ser2net is not installed (scripts/setup installs it)");
        QVERIFY2(bridge.start(), qPrintable(bridge.log()));
        TComPort port(tcpName(bridge.port()));
        // start() returning does not yet mean that ser2net accepts connections, so the open is
        // retried.
        QVERIFY2(openWhenReady(port), qPrintable(port.LastError() + bridge.log()));

        const QByteArray bytes = everyByteAndLines();
        TReceived received(port);
        QVERIFY(pty.write(bytes));
        QCOMPARE(received.wait(bytes.size()), bytes);

        port.Write(bytes);
        QCOMPARE(pty.read(bytes.size()), bytes);
    }

    // The port object keeps its name throughout, so the restarted bridge must listen on the same
    // TCP port for the reopening to succeed.
    void ser2netGoingAwayIsALostPortAndItsReturnIsReopened() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TSer2net bridge(pty.slavePath());
        if (!bridge.available())
            QSKIP("ser2net is not installed (scripts/setup installs it)");
        QVERIFY2(bridge.start(), qPrintable(bridge.log()));
        TComPort port(tcpName(bridge.port()));
        QSignalSpy closed(&port, &TComPort::OnAfterClose);
        QVERIFY2(openWhenReady(port), qPrintable(port.LastError() + bridge.log()));
        TReceived received(port);
        QVERIFY(pty.write("before\r\n"));
        // Proves that the bridge really carries data first, so the loss that follows is that of a
        // working connection.
        QCOMPARE(received.wait(8), QByteArray("before\r\n"));

        bridge.stop();
        QVERIFY(QTest::qWaitFor([&] { return closed.size() == 1; }, 5000));
        QVERIFY(port.Lost());
        QVERIFY(!port.Connected());
        // While it is away an open fails as for an unplugged adapter.
        QCOMPARE(errorOf([&] { port.Open(); }),
                 QStringLiteral("COM Port Error: Unable to open com port on ") + port.Port());

        QVERIFY2(bridge.start(), qPrintable(bridge.log()));
        QVERIFY2(openWhenReady(port), qPrintable(port.LastError() + bridge.log()));
        received.clear();
        QVERIFY(pty.write("after\r\n"));
        QCOMPARE(received.wait(7), QByteArray("after\r\n"));
    }
};

// Runs on a QCoreApplication: the sockets need an event loop but no display.
QTEST_GUILESS_MAIN(TestComPortNetwork)
#include "tst_ComPortNetwork.moc"
