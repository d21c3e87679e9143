// The command line of the real executable, on a machine without a display.
#include <QProcess>
#include <QTest>

class TestCardwynCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

void TestCardwynCommandLine::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--port <name>" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Cardwyn " APP_VERSION << "";
    QTest::newRow("window-system option passes") << QStringList{"-platform", "offscreen", "--version"} << 0
                                                 << "Cardwyn " APP_VERSION << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "Unknown option 'bogus'";
    QTest::newRow("port without a name") << QStringList{"--port"} << 2 << "" << "Missing value after '--port'";
    QTest::newRow("empty port name") << QStringList{"--port", " "} << 2 << "" << "empty";
    QTest::newRow("port given twice") << QStringList{"--port", "a", "--port", "b"} << 2 << "" << "once";
    QTest::newRow("stray argument") << QStringList{"x"} << 2 << "" << "Unexpected argument: x";
}

void TestCardwynCommandLine::answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CARDWYN_EXE), arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (exitCode != 0)
        QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCardwynCommandLine)
#include "tst_CardwynCommandLine.moc"
