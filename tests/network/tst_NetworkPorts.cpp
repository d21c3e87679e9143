// The real programs on a network port: ser2net in raw mode bridges a pseudo-terminal (the
// receiver's side) to TCP, as a serial device server on a mast would.
#include "PtyPair.h"
#include "Ser2net.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FTemp.filePath(QStringLiteral("config")));
        process->setProcessEnvironment(env);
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

        const QByteArray before = bursts(0, 20);
        QVERIFY(pty.write(before));
        QTest::qWait(300);

        // The server goes away and comes back: the monitor finds the connection lost and
        // connects again by itself.
        bridge.stop();
        QVERIFY2(bridge.startListening(), qPrintable(bridge.log()));
        QTRY_VERIFY_WITH_TIMEOUT(bridge.serving(), 20000);
        const QByteArray after = bursts(20, 20);
        QVERIFY(pty.write(after));
        QTest::qWait(300);

        ::kill(pid_t(cardwyn->processId()), SIGTERM);
        QVERIFY(cardwyn->waitForFinished(10000));
        QCOMPARE(cardwyn->exitStatus(), QProcess::NormalExit);
        QCOMPARE(cardwyn->exitCode(), 0);
        const QByteArray logged = dayLogs(logs);
        QCOMPARE(logged.size(), before.size() + after.size());
        QVERIFY(logged == before + after);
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
