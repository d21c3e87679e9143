// The emulator's command line: defaults, each option, and every malformed form.
#include "CommandLine.h"

#include <QtTest>

using Corvaine::parseCommandLine;
using Corvaine::TCommandLine;

// Passes argument lists, program name first, straight to parseCommandLine and compares the action,
// options, help text and error it returns, so no second process is started. The slots share no
// state and can run in any order. For the malformed lists, Qt Test calls the _data slot first and
// then the slot of the same name once per row.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutOptionsTheProgramRunsAsDesigned();
    void optionsSetTheRun();
    void helpAndVersionAreRecognised();
    void theWindowSystemsOwnOptionsPass();
    void aRelativePortPathIsTakenFromTheWorkingFolder();
    void malformedArgumentsFailWithAMessage_data();
    void malformedArgumentsFailWithAMessage();
};

void TestCommandLine::withoutOptionsTheProgramRunsAsDesigned() {
    const TCommandLine c = parseCommandLine({QStringLiteral("Corvaine")});
    QCOMPARE(c.action, TCommandLine::Run);
    QCOMPARE(c.options.replayFile, QStringLiteral("VELKORTX90L5B.txt"));
    QVERIFY(!c.options.port.has_value());
    QVERIFY(!c.options.sendAtStart);
    QCOMPARE(c.options.tickMs, 1000);
}

void TestCommandLine::optionsSetTheRun() {
    const TCommandLine c = parseCommandLine(
        {"Corvaine", "--port", "demo/ttyA", "--send", "--replay=cap.txt", "--tick-ms", "25"});
    QCOMPARE(c.action, TCommandLine::Run);
    // The expected name goes through the same portName call, so the check holds on every platform;
    // what portName does to a path is pinned separately below.
    QCOMPARE(c.options.port, std::optional<QString>(Corvaine::portName(QStringLiteral("demo/ttyA"))));
    QVERIFY(c.options.sendAtStart);
    QCOMPARE(c.options.replayFile, QStringLiteral("cap.txt"));
    QCOMPARE(c.options.tickMs, 25);
}

void TestCommandLine::helpAndVersionAreRecognised() {
    const TCommandLine help = parseCommandLine({"Corvaine", "--help"});
    QCOMPARE(help.action, TCommandLine::ShowHelp);
    QVERIFY(help.helpText.contains(QLatin1String("--tick-ms")));
    QVERIFY(help.helpText.contains(QLatin1String("For testing")));
    QCOMPARE(parseCommandLine({"Corvaine", "--version"}).action, TCommandLine::ShowVersion);
}

void TestCommandLine::theWindowSystemsOwnOptionsPass() {
    // Two of these options take a value and -reverse takes none. If a value such as "offscreen"
    // were left over, it would count as a stray argument and fail; --send comes last to show that
    // parsing carries on behind them.
    const TCommandLine c =
        parseCommandLine({"Corvaine", "-platform", "offscreen", "-geometry", "+0+0", "-reverse", "--send"});
    QCOMPARE(c.action, TCommandLine::Run);
    QVERIFY(c.options.sendAtStart);
    QVERIFY(!c.helpText.contains(QLatin1String("geometry")));
    QCOMPARE(parseCommandLine({"Corvaine", "-h"}).action, TCommandLine::ShowHelp);
}

void TestCommandLine::aRelativePortPathIsTakenFromTheWorkingFolder() {
#ifdef Q_OS_WIN
    QCOMPARE(Corvaine::portName(QStringLiteral("COM3")), QStringLiteral("COM3"));
#else
    QCOMPARE(Corvaine::portName(QStringLiteral("demo/ttyA")), QDir::current().absoluteFilePath("demo/ttyA"));
    QCOMPARE(Corvaine::portName(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    // A bare name without a slash is a device name, not a path, and stays as given.
    QCOMPARE(Corvaine::portName(QStringLiteral("ttyUSB0")), QStringLiteral("ttyUSB0"));
    const TCommandLine c = parseCommandLine({"Corvaine", "--port", "./ttyB"});
    // absoluteFilePath does not tidy the path: from /work the expected name is "/work/./ttyB".
    QCOMPARE(c.options.port, std::optional<QString>(QDir::current().absoluteFilePath("./ttyB")));
#endif
}

void TestCommandLine::malformedArgumentsFailWithAMessage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"Corvaine", "--baud", "4800"};
    QTest::newRow("port without a name") << QStringList{"Corvaine", "--port"};
    QTest::newRow("empty port name") << QStringList{"Corvaine", "--port="};
    QTest::newRow("empty replay file") << QStringList{"Corvaine", "--replay", ""};
    QTest::newRow("tick not a number") << QStringList{"Corvaine", "--tick-ms", "fast"};
    QTest::newRow("tick of zero") << QStringList{"Corvaine", "--tick-ms", "0"};
    QTest::newRow("negative tick") << QStringList{"Corvaine", "--tick-ms=-5"};
    // One more than the 3600000 ms of an hour, so the row sits just past the limit.
    QTest::newRow("tick beyond an hour") << QStringList{"Corvaine", "--tick-ms", "3600001"};
    // A file name counts only as the value of --replay, never on its own.
    QTest::newRow("stray argument") << QStringList{"Corvaine", "capture.txt"};
}

void TestCommandLine::malformedArgumentsFailWithAMessage() {
    QFETCH(QStringList, arguments);
    const TCommandLine c = parseCommandLine(arguments);
    QCOMPARE(c.action, TCommandLine::Fail);
    QVERIFY(!c.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
