// "Cardwyn --headless --http --serve" on addresses another program holds at the start: the
// real executable logs on, says so, and serves both once the addresses are let go.
#include "ProgramOutput.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
// Builds the four lines one second of receiver output consists of here, each ended by CR LF. The
// hour is fixed at 12 and both numbers are padded to two digits, so burst(0, 58) starts with "UTC
// Time  : 12:00:58 07.03.16". The test counts on four lines per call when it checks the metrics.
QByteArray burst(int minute, int second) {
    const QByteArray time = QByteArray::number(minute).rightJustified(2, '0') + ':' +
                            QByteArray::number(second).rightJustified(2, '0');
    return "UTC Time  : 12:" + time +
           " 07.03.16\r\n"
           "Sat PRN   : 12,00,05,00,00,00\r\n"
           "Sat level : 7,0,3,0,0,0\r\n"
           "Fix, Mode : 3D , Fine\r\n";
}

// A plain HTTP/1.0 request over one socket; the answer's body, or empty.
QByteArray httpGet(quint16 port, const QByteArray &path) {
    // A failed connection, a status other than 200 and an empty body all give an empty array, so
    // the caller cannot tell them apart and checks the content instead.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // Reads until the server closes the connection, as HTTP/1.0 does after its answer, or until 3
    // s pass without data. The length header is not looked at.
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    // The body starts after the four bytes of the blank line that ends the headers.
    return answer.startsWith("HTTP/1.") && answer.contains(" 200 ") && body >= 0 ? answer.mid(body + 4)
                                                                                 : QByteArray();
}
} // namespace

// One test that runs the real executable through a whole life: both addresses busy, then freed,
// then a stop by SIGTERM. A pseudo-terminal plays the receiver, standard error tells the test how
// far the program has come, and `sent` collects every byte written so that the day log can be
// compared with it at the end.
class TestCardwynBusyAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void busyAddressesAtTheStartAreServedOnceFreedWhileLoggingGoesOn();

private:
    bool waitForError(const QString &text, int timeoutMs = 5000);
    QString dayLogPath() const;

    // Declared before the process, so destroyed after it: when a check fails early, QProcess kills
    // the program before its log and settings folder is removed.
    QTemporaryDir FTemp;
    QProcess FProcess;
    QString FError;
};

bool TestCardwynBusyAddress::waitForError(const QString &text, int timeoutMs) {
    return waitForStandardError(FProcess, FError, text, timeoutMs);
}

QString TestCardwynBusyAddress::dayLogPath() const {
    // Sorted by name, so the last entry is the greatest name; the path stays empty until the
    // program has made a log, which the polling check below relies on.
    const QStringList logs = QDir(FTemp.filePath(QStringLiteral("logs")))
                                 .entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name);
    return logs.isEmpty() ? QString() : FTemp.filePath(QStringLiteral("logs/") + logs.back());
}

void TestCardwynBusyAddress::busyAddressesAtTheStartAreServedOnceFreedWhileLoggingGoesOn() {
    QVERIFY(FTemp.isValid());
    QVERIFY(QDir(FTemp.path()).mkdir(QStringLiteral("logs")));
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // Another program holds both ports.
    QTcpServer heldHttp, heldServe;
    // No port is given, so the system picks a free one; the listening socket then keeps it taken
    // until close().
    QVERIFY(heldHttp.listen(QHostAddress::LocalHost));
    QVERIFY(heldServe.listen(QHostAddress::LocalHost));
    const quint16 httpPort = heldHttp.serverPort();
    const quint16 servePort = heldServe.serverPort();

    QProcessEnvironment env =
        TestPrograms::environment(TestPrograms::TDisplay::None, FTemp.filePath(QStringLiteral("config")));
    // systemd sets this variable for processes whose output goes to its journal; the program must
    // not inherit it from the test's own surroundings.
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    FProcess.setProcessEnvironment(env);
    FProcess.start(QStringLiteral(CARDWYN_EXE),
                   {QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
                    QStringLiteral("--log-dir"), FTemp.filePath(QStringLiteral("logs")),
                    QStringLiteral("--http"), QStringLiteral("127.0.0.1:%1").arg(httpPort),
                    QStringLiteral("--serve"), QStringLiteral("127.0.0.1:%1").arg(servePort)});
    QVERIFY2(waitForError(QStringLiteral("opened")), qPrintable(FError));
    QVERIFY2(waitForError(QStringLiteral("Cannot serve HTTP on 127.0.0.1:%1").arg(httpPort)),
             qPrintable(FError));
    QVERIFY2(waitForError(QStringLiteral("Cannot share the lines on 127.0.0.1:%1").arg(servePort)),
             qPrintable(FError));
    // This does not wait: it looks in what the waits above have gathered in FError.
    QVERIFY2(FError.contains(QStringLiteral("trying the address again in 1 s")), qPrintable(FError));

    // Lines are logged while the addresses are busy: the minute mark writes them.
    QByteArray sent;
    for (const int second : {58, 59})
        sent += burst(0, second);
    // 12:01:00 is the minute mark. The log must then hold all three bursts, the one at the mark
    // included.
    sent += burst(1, 0);
    QVERIFY(pty.write(sent));
    QTRY_VERIFY_WITH_TIMEOUT(!dayLogPath().isEmpty() && fileBytes(dayLogPath()) == sent, 5000);
    // The second delay is longer than the first, which shows that an attempt in between failed
    // too. Neither may have ended the program or announced a status page.
    QVERIFY2(waitForError(QStringLiteral("trying the address again in 2 s"), 3000), qPrintable(FError));
    QVERIFY(!FError.contains(QStringLiteral("status page on")));
    QCOMPARE(FProcess.state(), QProcess::Running);

    // The other program lets go; the next attempt (at most 4 s on) takes the addresses.
    heldHttp.close();
    heldServe.close();
    QVERIFY2(waitForError(QStringLiteral("status page on http://127.0.0.1:%1/").arg(httpPort), 6000),
             qPrintable(FError));
    QVERIFY2(waitForError(QStringLiteral("sharing the received lines on 127.0.0.1:%1").arg(servePort), 6000),
             qPrintable(FError));

    QTcpSocket stream;
    stream.connectToHost(QHostAddress::LocalHost, servePort);
    QVERIFY(stream.waitForConnected(3000));
    // A connection can be complete for the client before the program has accepted it, so the test
    // waits for the program's own word; a burst written earlier might not reach this client.
    QVERIFY2(waitForError(QStringLiteral("stream client")), qPrintable(FError));
    const QByteArray later = burst(1, 1);
    QVERIFY(pty.write(later));
    sent += later;
    QByteArray streamed;
    // The condition is evaluated again and again, and each pass appends what has arrived, because
    // readAll() takes the bytes out of the socket.
    QTRY_VERIFY_WITH_TIMEOUT((streamed += stream.readAll()).size() >= later.size(), 5000);
    QCOMPARE(streamed, later);
    const QByteArray metrics = httpGet(httpPort, "/metrics");
    // Four bursts of four lines make 16. The line ends on both sides keep a longer number, such as
    // 160, from matching.
    QVERIFY2(metrics.contains("\ncardwyn_lines_received_total 16\n"), metrics.constData());

    ::kill(pid_t(FProcess.processId()), SIGTERM);
    QVERIFY(FProcess.waitForFinished(10000));
    // A process killed by the signal itself would count as a crash, so this shows that the program
    // handles SIGTERM and leaves by its own exit path.
    QCOMPARE(FProcess.exitStatus(), QProcess::NormalExit);
    QCOMPARE(FProcess.exitCode(), 0);
    // No minute mark follows 12:01:01, so this also covers the lines received after the last one.
    QCOMPARE(fileBytes(dayLogPath()), sent);
}

QTEST_GUILESS_MAIN(TestCardwynBusyAddress)
#include "tst_CardwynBusyAddress.moc"
