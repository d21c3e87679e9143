// The real programs on a network port: ser2net in raw mode bridges a pseudo-terminal (the
// receiver's side) to TCP, as a serial device server on a mast would.
#include "ProgramRun.h"
#include "PtyPair.h"
#include "Ser2net.h"
#include "StreamClients.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QTcpSocket>

#include <csignal>

namespace {

// Bursts of receiver lines with CR LF, bytes above 127 included.
QByteArray bursts(int from, int count) {
    QByteArray out;
    for (int second = from; second < from + count; ++second) {
        out += QStringLiteral("UTC Time  : 12:%1:%2 07.03.16\r\n")
                   .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(second % 60, 2, 10, QLatin1Char('0'))
                   .toLatin1();
        out += "Position  : 5130.1234N 00007.5678W 45m \xB0\xE9\r\n";
        out += "Sat PRN   : 12,05,00,17\r\n";
        out += "Sat level : " + QByteArray::number(second % 13) + ",3,0,8\r\n";
        out += "Fix, Mode : 3D , Fine\r\n";
    }
    return out;
}

// The time line that starts a minute; the monitor writes its day log at such a line.
QByteArray minuteLine(int minute) {
    return QStringLiteral("UTC Time  : 12:%1:00 07.03.16\r\n")
        .arg(minute, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// Every day log in the folder, in name order, as one byte string.
QByteArray dayLogs(const QString &folder) {
    QByteArray all;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

class TestNetworkPorts : public QObject {
    Q_OBJECT
    QTemporaryDir FTemp;

    // A program of the suite on the offscreen platform, its settings in the test's folder.
    std::unique_ptr<QProcess> startProgram(const QString &program, const QStringList &args,
                                           const QString &folder) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(TestPrograms::environment(TestPrograms::TDisplay::Offscreen,
                                                                 FTemp.filePath(QStringLiteral("config"))));
        process->setWorkingDirectory(folder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, args);
        return process;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FTemp.isValid()); }

    void cardwynLogsANetworkPortByteForByteAndReconnectsAfterTheServerWasGone() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TSer2net bridge(pty.slavePath());
        if (!bridge.available())
            QSKIP("ser2net is not installed (scripts/setup installs it)");
        QVERIFY2(bridge.startListening(), qPrintable(bridge.log()));

        const QString logs = FTemp.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        auto cardwyn = startProgram(
            QStringLiteral(CARDWYN_EXE),
            {QStringLiteral("--port"), QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port())}, logs);
        QVERIFY(cardwyn->waitForStarted(5000));
        // ser2net opens the device once the monitor has connected.
        QTRY_VERIFY_WITH_TIMEOUT(bridge.serving(), 10000);

        // Each part ends with the time line of a whole minute, whose minute mark writes every
        // line so far: the day log shows when the monitor has had them all.
        const QByteArray before = bursts(40, 20) + minuteLine(1);
        QVERIFY(pty.write(before));
        QTRY_VERIFY_WITH_TIMEOUT(dayLogs(logs) == before, 20000);

        // The server goes away and comes back: the monitor finds the connection lost and
        // connects again by itself.
        bridge.stop();
        QVERIFY2(bridge.startListening(), qPrintable(bridge.log()));
        QTRY_VERIFY_WITH_TIMEOUT(bridge.serving(), 20000);
        const QByteArray after = bursts(100, 20) + minuteLine(2);
        QVERIFY(pty.write(after));
        QTRY_VERIFY_WITH_TIMEOUT(dayLogs(logs) == before + after, 20000);

        ::kill(pid_t(cardwyn->processId()), SIGTERM);
        QVERIFY(cardwyn->waitForFinished(10000));
        QCOMPARE(cardwyn->exitStatus(), QProcess::NormalExit);
        QCOMPARE(cardwyn->exitCode(), 0);
        const QByteArray logged = dayLogs(logs);
        QCOMPARE(logged.size(), before.size() + after.size());
        QVERIFY(logged == before + after);
    }

    // Cardwyn --serve: every received line goes to each client as received, with CR LF; a
    // client that stops reading is dropped while the others and the day log get every line.
    void cardwynSharesTheLiveStreamAndDropsAClientThatStopsReading_data() {
        QTest::addColumn<bool>("headless");
        QTest::newRow("headless") << true;
        QTest::newRow("window") << false;
    }
    void cardwynSharesTheLiveStreamAndDropsAClientThatStopsReading() {
        QFETCH(bool, headless);
        QProcess help;
        help.start(QStringLiteral(CARDWYN_EXE), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        const QString usage = QString::fromLocal8Bit(help.readAllStandardOutput());
        if (!usage.contains(QLatin1String("--serve")) ||
            (headless && !usage.contains(QLatin1String("--headless"))))
            QSKIP("This Cardwyn has no --serve (or no --headless) yet");
        QVERIFY(usage.contains(QLatin1String("unauthenticated")));

        TPtyPair pty;
        QVERIFY(pty.isValid());
        const quint16 servePort = freePort();
        const QString logs = FTemp.filePath(QStringLiteral("serve-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(logs));
        QStringList args{QStringLiteral("--port"), pty.slavePath(), QStringLiteral("--serve"),
                         QStringLiteral("127.0.0.1:%1").arg(servePort)};
        if (headless)
            args << QStringLiteral("--headless");
        auto cardwyn = startProgram(QStringLiteral(CARDWYN_EXE), args, logs);
        QVERIFY(cardwyn->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(tcpSocketInState(servePort, "0A"), 10000);

        TStreamReader first(servePort), second(servePort);
        TStalledClient stalled(servePort);
        QVERIFY(stalled.connected());
        QVERIFY(first.socket.waitForConnected(3000));
        QVERIFY(second.socket.waitForConnected(3000));
        // The monitor has the port open; a first line shows the clients are taken in.
        QTRY_VERIFY_WITH_TIMEOUT(processHoldsFile(cardwyn->processId(), pty.slavePath()), 10000);
        QByteArray sent = "UTC Time  : 12:00:00 07.03.16\r\n";
        QVERIFY(pty.write(sent));
        QTRY_VERIFY_WITH_TIMEOUT(first.got == sent && second.got == sent, 10000);

        // Two megabytes of bursts, more than the lag a client is allowed.
        QByteArray more;
        for (int second = 1; more.size() < 2 * 1024 * 1024; ++second)
            more += bursts(second, 1);
        for (qsizetype at = 0; at < more.size(); at += 16 * 1024)
            QVERIFY(pty.write(more.mid(at, 16 * 1024), 20000));
        sent += more;
        QTRY_VERIFY_WITH_TIMEOUT(first.got.size() >= sent.size() && second.got.size() >= sent.size(), 30000);
        QVERIFY(first.got == sent);
        QVERIFY(second.got == sent);
        QVERIFY(stalled.closedByServer(10000));

        ::kill(pid_t(cardwyn->processId()), SIGTERM);
        QVERIFY(cardwyn->waitForFinished(15000));
        QCOMPARE(cardwyn->exitCode(), 0);
        const QByteArray logged = dayLogs(logs);
        QCOMPARE(logged.size(), sent.size());
        QVERIFY(logged == sent);
    }

    void corvaineSendsItsReplayToANetworkPort() {
        TPtyPair pty;
        QVERIFY(pty.isValid());
        TSer2net bridge(pty.slavePath());
        if (!bridge.available())
            QSKIP("ser2net is not installed (scripts/setup installs it)");
        QVERIFY2(bridge.startListening(), qPrintable(bridge.log()));

        const QString folder = FTemp.filePath(QStringLiteral("replay"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray capture = bursts(0, 5);
        QFile file(QDir(folder).filePath(QStringLiteral("capture.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(capture);
        file.close();

        auto corvaine =
            startProgram(QStringLiteral(CORVAINE_EXE),
                         {QStringLiteral("--port"), QStringLiteral("tcp://127.0.0.1:%1").arg(bridge.port()),
                          QStringLiteral("--send"), QStringLiteral("--replay"), file.fileName(),
                          QStringLiteral("--tick-ms"), QStringLiteral("50")},
                         folder);
        QVERIFY(corvaine->waitForStarted(5000));
        // The capture, then its start again: the replay goes round.
        const QByteArray expected = capture + capture.left(capture.indexOf('\n') + 1);
        QCOMPARE(pty.read(expected.size(), 10000), expected);
        ::kill(pid_t(corvaine->processId()), SIGTERM);
        QVERIFY(corvaine->waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestNetworkPorts)
#include "tst_NetworkPorts.moc"
