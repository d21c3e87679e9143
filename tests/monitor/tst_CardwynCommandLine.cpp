// The command line of the real executable, on a machine without a display, and the parser's
// results.
#include "CommandLine.h"
#include "ProgramRun.h"
#include "WindowsService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {}

// Tests options at two levels. Usage errors, help and version go through the real executable,
// where exit status, standard output and standard error count; accepted values are checked by
// calling parseCommandLine in this process, which is quicker and shows the parsed fields. The
// Windows service names and command lines are checked as plain strings, so no service is
// installed.
class TestCardwynCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // the two must be renamed together.
    void aPortsServiceHasOneNameFolderAndCommandLine_data();
    void aPortsServiceHasOneNameFolderAndCommandLine();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void optionsAreParsed_data();
    void optionsAreParsed();
    void httpAndEventsAreParsed();
    void serveTakesAnAddressAndPort_data();
    void serveTakesAnAddressAndPort();
    void malformedNetworkPortsAreUsageErrors_data();
    void malformedNetworkPortsAreUsageErrors();
    void wellFormedNetworkPortsPass_data();
    void wellFormedNetworkPortsPass();
};

void TestCardwynCommandLine::malformedNetworkPortsAreUsageErrors_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    QTest::newRow("port 0") << "tcp://h:0"
                            << "the port must be a number from 1 to 65535";
    // One above the highest port; 65535 itself is among the ports that pass.
    QTest::newRow("port 65536") << "tcp://h:65536"
                                << "the port must be a number from 1 to 65535";
    QTest::newRow("port not a number") << "tcp://h:x1"
                                       << "the port must be a number from 1 to 65535";
    QTest::newRow("no port") << "tcp://h"
                             << "no port after the host";
    QTest::newRow("empty port") << "tcp://h:"
                                << "the port must be a number from 1 to 65535";
    QTest::newRow("no host") << "tcp://:4001"
                             << "no host";
    QTest::newRow("nothing at all") << "tcp://"
                                    << "no port after the host";
    QTest::newRow("unclosed bracket") << "tcp://[::1"
                                      << "the bracket around the IPv6 address is not closed";
    // The last colon here could be taken for the one before a port, but the open bracket must be
    // reported first.
    QTest::newRow("unclosed bracket with port") << "tcp://[::1:4001"
                                                << "the bracket around the IPv6 address is not closed";
    // Without brackets nothing tells the colons of the address from the one before the port, so
    // this is refused rather than guessed at.
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001"
                                           << "an IPv6 address goes in brackets";
    QTest::newRow("user part") << "tcp://user@h:5"
                               << "a user part (user@) has no place in it";
    QTest::newRow("path after the port") << "tcp://h:5/x"
                                         << "nothing may follow the port";
    QTest::newRow("bad host characters") << "tcp://h<>:5"
                                         << "is no host name or address";
}

void TestCardwynCommandLine::malformedNetworkPortsAreUsageErrors() {
    QFETCH(QString, port);
    QFETCH(QString, reason);
    // A fresh folder for each row, so that a lock file found below can only come from this run.
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    // The real executable, as a service would start it: it ends at once with the reason.
    const TestPrograms::TRun run = TestPrograms::run(
        QStringLiteral(CARDWYN_EXE), {"--headless", "--port", port, "--log-dir", logs.path()},
        TestPrograms::environment(TestPrograms::TDisplay::Inherited, logs.path()), QString(), 20000);
    // Status 2 is the one all usage errors in this suite end with.
    QCOMPARE(run.status, 2);
    const QString err = QString::fromLocal8Bit(run.err);
    // The message must name the option and repeat the value as it was typed, then give the reason.
    QVERIFY2(err.contains(QStringLiteral("--port %1: ").arg(port)), qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    // The port has to be refused before the program takes the log folder, so a mistyped start
    // leaves no lock behind.
    QVERIFY(!QFile::exists(logs.filePath(QStringLiteral("Cardwyn.lock"))));
}

// Forms at the edge of what is accepted: 1 and 65535 are the lowest and highest ports, the scheme
// may be in capitals, and one slash may follow the port although a path may not.
void TestCardwynCommandLine::wellFormedNetworkPortsPass_data() {
    QTest::addColumn<QString>("port");
    QTest::newRow("name and port") << "tcp://gps-box:4001";
    QTest::newRow("upper-case scheme") << "TCP://10.0.0.5:1";
    QTest::newRow("highest port") << "tcp://h:65535";
    QTest::newRow("IPv6 in brackets") << "tcp://[::1]:4001";
    QTest::newRow("trailing slash") << "tcp://h:4001/";
}

void TestCardwynCommandLine::wellFormedNetworkPortsPass() {
    QFETCH(QString, port);
    const auto options = Cardwyn::parseCommandLine({"Cardwyn", "--port", port});
    // Checked before the value, so that a refused port shows the parser's own message when the
    // test fails.
    QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
    QCOMPARE(options.port.value_or(QString()), port);
}

// Each row holds the arguments, the exit status and a text to be found in each of the two outputs.
// Status 0 goes with an answer on standard output, 2 with a reason on standard error.
void TestCardwynCommandLine::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--port <name>"
                          << "";
    QTest::newRow("help names the log folder") << QStringList{"--help"} << 0 << "--log-dir <dir>"
                                               << "";
    QTest::newRow("help names the headless run") << QStringList{"--help"} << 0 << "--headless"
                                                 << "";
    QTest::newRow("missing log folder") << QStringList{"--log-dir", "/no/such/folder"} << 2 << ""
                                        << "No such folder: /no/such/folder";
    // A second --log-dir is an error even when it names the same folder, as is a second --port.
    // This differs from --serve and --http, where the last one holds.
    QTest::newRow("log folder given twice")
        << QStringList{"--log-dir", "/tmp", "--log-dir", "/tmp"} << 2 << ""
        << "once";
    // APP_VERSION has to be a string literal, since it is joined to the text before it when
    // compiled.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Cardwyn " APP_VERSION << "";
    // -platform is an option of Qt itself, not of this program, so the parser must neither call it
    // unknown nor take "offscreen" for a stray argument.
    QTest::newRow("window-system option passes")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << "Cardwyn " APP_VERSION << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "Unknown option 'bogus'";
    QTest::newRow("port without a name") << QStringList{"--port"} << 2 << ""
                                         << "Missing value after '--port'";
    // A name of blanks only is refused like a missing one.
    QTest::newRow("empty port name") << QStringList{"--port", " "} << 2 << ""
                                     << "empty";
    QTest::newRow("port given twice") << QStringList{"--port", "a", "--port", "b"} << 2 << ""
                                      << "once";
    QTest::newRow("stray argument") << QStringList{"x"} << 2 << ""
                                    << "Unexpected argument: x";
    QTest::newRow("help says the shared stream is unauthenticated")
        << QStringList{"--help"} << 0 << "unauthenticated"
        << "";
    // Only a literal IP address may be listened on; "box" would first have to be looked up.
    QTest::newRow("serve on a host name") << QStringList{"--serve", "box:4001"} << 2 << ""
                                          << "--serve: 'box' is not an IP address.";
    QTest::newRow("serve on no port") << QStringList{"--serve", "127.0.0.1:"} << 2 << ""
                                      << "--serve: ";
    // The expected text runs on from the reason into "Try '", which pins the hint to the same
    // line.
    QTest::newRow("usage error in one line, no usage text") << QStringList{"--serve"} << 2 << ""
                                                            << "Missing value after '--serve'. Try '";
    QTest::newRow("help names the events") << QStringList{"--help"} << 0 << "--on-event <program>"
                                           << "";
    QTest::newRow("http on a host name") << QStringList{"--http", "box:9120"} << 2 << ""
                                         << "--http: 'box' is not an IP address.";
    // A program given with a path is checked at the start, while a bare name passes the parser and
    // is looked up later.
    QTest::newRow("on-event without a program file")
        << QStringList{"--on-event", "/no/such/program"} << 2 << ""
        << "--on-event: /no/such/program is no executable file.";
    // A folder usually has its execute bits set, so a check of permissions alone would let it
    // pass.
    QTest::newRow("on-event on a folder") << QStringList{"--on-event", "/tmp"} << 2 << ""
                                          << "--on-event: /tmp is no executable file.";
    // Just below the allowed range. "1m" in the next row shows that a number followed by a unit is
    // refused too, not read as 1.
    QTest::newRow("silent-after of 0") << QStringList{"--silent-after", "0"} << 2 << ""
                                       << "--silent-after: '0' is not a number of seconds from 1 to 86400.";
    QTest::newRow("silent-after not a number") << QStringList{"--silent-after", "1m"} << 2 << ""
                                               << "--silent-after: '1m'";
    QTest::newRow("tick of 0") << QStringList{"--tick-ms", "0"} << 2 << ""
                               << "--tick-ms: '0' is not a number of milliseconds from 1 to 1000.";
    // 1001 is the first value above the range, as 0 is the last below it.
    QTest::newRow("tick longer than a second") << QStringList{"--tick-ms", "1001"} << 2 << ""
                                               << "--tick-ms: '1001' is not a number of milliseconds";
    QTest::newRow("help says the tick is for tests")
        << QStringList{"--help"} << 0 << "For testing: a second of the watchdog"
        << "";
}

// Runs the executable once per row and compares its exit status and both outputs. None of these
// command lines may start the monitor: the process has to end by itself within 20 s.
void TestCardwynCommandLine::answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable that chooses Qt's platform plugin goes as well as the two display addresses; a
    // value such as "offscreen" set for the test run would otherwise hide a program that needs a
    // window system just to print its help.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CARDWYN_EXE), arguments);
    QVERIFY(process.waitForFinished(20000));
    // The exit code means something only after a normal exit, so this comes first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (exitCode != 0) {
        // A failed start writes nothing to standard output, so a script that reads it never takes
        // an error for an answer.
        QVERIFY(out.isEmpty());
        // The reason in one line, not the whole usage text (a service's journal reads it).
        QVERIFY2(!err.contains(QLatin1String("--log-dir <dir>")), qPrintable(err));
    }
}

// These rows cover which values are turned into absolute paths and which are left alone. The
// parser runs in this process, so a relative path is resolved against the test's own current
// folder.
void TestCardwynCommandLine::optionsAreParsed_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("logDir");
    QTest::addColumn<bool>("headless");
    const QString here = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << QString() << QString() << false;
    // Without a slash the value is a port name, not a path: "ttyUSB0" must not become a file in
    // the current folder.
    QTest::newRow("a bare port name is the port's own")
        << QStringList{"--port", "ttyUSB0"} << "ttyUSB0" << QString() << false;
    QTest::newRow("an absolute port stays")
        << QStringList{"--port", "/dev/ttyS1"} << "/dev/ttyS1" << QString() << false;
#ifndef Q_OS_WIN
    // With a slash it is a path: started in /home/x, "demo/ttyB" becomes "/home/x/demo/ttyB". The
    // row is left out on Windows.
    QTest::newRow("a relative port path is meant from here")
        << QStringList{"--port", "demo/ttyB"} << here + "/demo/ttyB" << QString() << false;
#endif
    // The dot must be resolved away: the result is the current folder itself, not that folder
    // followed by "/.".
    QTest::newRow("a relative log folder is made absolute")
        << QStringList{"--log-dir", ".", "--headless"} << QString() << here << true;
    // This value holds slashes too, so the test for a network port has to come before the rule for
    // relative paths.
    QTest::newRow("a network port is no path") << QStringList{"--port", "tcp://192.168.1.20:4001"}
                                               << "tcp://192.168.1.20:4001" << QString() << false;
}

// The text after --serve is kept as typed: "4001" gets no address added to it by the parser. A
// bare port, an IPv4 address and a bracketed IPv6 address are all accepted.
void TestCardwynCommandLine::serveTakesAnAddressAndPort_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("serve"); // empty: not sharing
    QTest::newRow("not asked") << QStringList{} << QString();
    QTest::newRow("port only") << QStringList{"--serve", "4001"} << "4001";
    QTest::newRow("all addresses, headless")
        << QStringList{"--headless", "--serve", "0.0.0.0:4001"} << "0.0.0.0:4001";
    QTest::newRow("v6 loopback") << QStringList{"--serve", "[::1]:4001"} << "[::1]:4001";
    // A repeated --serve overrides the earlier one and is no error, so a single instance can
    // change a shared default by adding its own option at the end.
    QTest::newRow("given twice, the instance's after the defaults: the last holds")
        << QStringList{"--serve", "4001", "--serve", "127.0.0.1:4002"} << "127.0.0.1:4002";
}

// Parses three command lines in turn into the same variable, each result replacing the whole of
// the last, so nothing set by one can show up in the next. The usage text is passed through
// simplified() before the search, which turns its line breaks and indents into single blanks; the
// sentence is found however the help is wrapped.
void TestCardwynCommandLine::httpAndEventsAreParsed() {
    Cardwyn::TCommandLine options =
        Cardwyn::parseCommandLine(QStringList{"Cardwyn", "--http", "9120", "--http", "0.0.0.0:9121"});
    QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
    // The last --http holds, as for --serve.
    QCOMPARE(options.http.value_or(QString()), QStringLiteral("0.0.0.0:9121"));
    options =
        Cardwyn::parseCommandLine(QStringList{"Cardwyn", "--on-event", "notify-me", "--silent-after", "5"});
    QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
    // A bare program name is looked up in PATH at each run.
    QCOMPARE(options.onEvent.value_or(QString()), QStringLiteral("notify-me"));
    QCOMPARE(options.silentAfterSeconds, 5);
    options = Cardwyn::parseCommandLine(QStringList{"Cardwyn"});
    // Neither is on unless asked for. The options are then empty optionals, which is not the same
    // as holding an empty text.
    QVERIFY(!options.http && !options.onEvent);
    // The default when --silent-after is not given, in seconds.
    QCOMPARE(options.silentAfterSeconds, 60);
    // --help says the page is open to anyone, as for --serve.
    QVERIFY(Cardwyn::commandLineUsage().simplified().contains(
        QStringLiteral("/metrics. Read-only and unauthenticated: anyone who can connect sees it.")));
}

void TestCardwynCommandLine::serveTakesAnAddressAndPort() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, serve);
    // The parser expects the program's name as the first element, as in argv, so it is put before
    // each row's arguments.
    const Cardwyn::TCommandLine options = Cardwyn::parseCommandLine(QStringList{"Cardwyn"} + arguments);
    QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
    QCOMPARE(options.serve.value_or(QString()), serve);
}

void TestCardwynCommandLine::optionsAreParsed() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, port);
    QFETCH(QString, logDir);
    QFETCH(bool, headless);
    const Cardwyn::TCommandLine options = Cardwyn::parseCommandLine(QStringList{"Cardwyn"} + arguments);
    QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
    QCOMPARE(options.port.value_or(QString()), port);
    QCOMPARE(options.logDir, logDir);
    // Compared in every row, so the rows without --headless also show that no other option
    // switches it on.
    QCOMPARE(options.headless, headless);
}

// Each row goes from the command line that installs a service to the name, the log folder and the
// command line the service gets. The expected paths pass through toNativeSeparators as well, so
// the rows hold with either kind of slash and can run on any platform.
void TestCardwynCommandLine::aPortsServiceHasOneNameFolderAndCommandLine_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("install"); // the install's own command line
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("command");
    const QString exe = QStringLiteral("C:/Program Files/Velkor TX90M/Cardwyn.exe");
    // The path contains blanks, so it has to stand in quotes; unquoted, Windows could take the
    // part before the first blank for the program.
    const QString quotedExe = QStringLiteral("\"") + QDir::toNativeSeparators(exe) + QStringLiteral("\"");
    const QString data = QDir::toNativeSeparators(QStringLiteral("C:/ProgramData/Velkor/Cardwyn/"));
    QTest::newRow("a COM port") << "COM3" << QStringList{exe, "--install-service", "COM3"} << "Cardwyn-COM3"
                                << data + "COM3" << quotedExe + " --service --port COM3";
    // The install option is dropped in its "=" form as well, and --port COM9 goes together with
    // its value. COM3, the port the service is for, is put in front, and the other options follow
    // in their old order, each in the form it was typed.
    QTest::newRow("its own options kept, the port and the install dropped")
        << "COM3" << QStringList{exe,      "--http", "0.0.0.0:9120", "--install-service=COM3",
                                 "--port", "COM9",   "--serve=4001"}
        << "Cardwyn-COM3" << data + "COM3"
        << quotedExe + " --service --port COM3 --http 0.0.0.0:9120 --serve=4001";
    QTest::newRow("a network port: no slash or colon in the names")
        << "tcp://box:4001" << QStringList{exe, "--install-service", "tcp://box:4001"}
        << "Cardwyn-tcp___box_4001" << data + "tcp___box_4001"
        << quotedExe + " --service --port tcp://box:4001";
    QTest::newRow("spaces, quotes and backslashes quoted as Windows reads them")
        << "COM4" << QStringList{exe, "--log-dir", "D:\\day logs\\", "--on-event", "say \"hi\".cmd"}
        << "Cardwyn-COM4" << data + "COM4"
        << quotedExe +
               " --service --port COM4 --log-dir \"D:\\day logs\\\\\" --on-event \"say \\\"hi\\\".cmd\"";
}

void TestCardwynCommandLine::aPortsServiceHasOneNameFolderAndCommandLine() {
    QFETCH(QString, port);
    QFETCH(QStringList, install);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, command);
    QCOMPARE(Cardwyn::WindowsService::serviceName(port), name);
    // The data folder is passed in rather than asked of the system, so the result is the same on
    // every machine.
    QCOMPARE(Cardwyn::WindowsService::logFolder(QStringLiteral("C:/ProgramData"), port), folder);
    // The first element of the install line is the executable and is handed over separately;
    // serviceArguments gets the whole line, and the expected text shows that the executable is not
    // repeated among the options.
    QCOMPARE(Cardwyn::WindowsService::commandLine(install.front(), port,
                                                  Cardwyn::WindowsService::serviceArguments(install)),
             command);
}

// A main without a GUI application, so the suite itself also runs where there is no display.
QTEST_GUILESS_MAIN(TestCardwynCommandLine)
#include "tst_CardwynCommandLine.moc"
