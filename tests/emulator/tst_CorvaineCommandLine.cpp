// The emulator's command line: defaults, each option, and every malformed form.
#include "CommandLine.h"
#include "PortArgument.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Corvaine::parseCommandLine;
using Corvaine::TCommandLine;

// Checks the command line at two levels. Most slots call parseCommandLine, PortArgument::portName
// or replayFileProblem directly and compare what comes back; the last two tests start the built
// program at CORVAINE_EXE and judge its exit status and error output. Slots ending in _data fill
// the table from which the slot of the same name is run once per row. Nothing is shared between
// slots, and files are made in a temporary folder that is removed when its object goes out of
// scope.
class TestCorvaineCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutOptionsTheProgramRunsAsDesigned();
    void optionsSetTheRun();
    void helpAndVersionAreRecognised();
    void theWindowSystemsOwnOptionsPass();
    void aRelativePortPathIsTakenFromTheWorkingFolder();
    void malformedArgumentsFailWithAMessage_data();
    void malformedArgumentsFailWithAMessage();
    void replayOptionsAndFaultsAreRead();
    void everyOptionIsInTheHelp();
    void badReplayAndFaultValuesFailWithAMessage_data();
    void badReplayAndFaultValuesFailWithAMessage();
    void aNamedReplayFileMustBeReadable_data();
    void aNamedReplayFileMustBeReadable();
    void aBadOptionIsAUsageErrorInOneLine_data();
    void aBadOptionIsAUsageErrorInOneLine();
    void theProgramRefusesANamedReplayFileItCannotRead();
};

void TestCorvaineCommandLine::withoutOptionsTheProgramRunsAsDesigned() {
    const TCommandLine c = parseCommandLine({QStringLiteral("Corvaine")});
    QCOMPARE(c.action, TCommandLine::Run);
    QCOMPARE(c.options.replayFile, QStringLiteral("VELKORTX90L5B.txt"));
    QVERIFY(!c.options.port.has_value());
    QVERIFY(!c.options.sendAtStart);
    QCOMPARE(c.options.tickMs, 1000);
    // The retry times follow the tick: 1 and 30 ticks, which at the default 1000 ms give 1000 and
    // 30000.
    QCOMPARE(c.options.retryFirstMs, 1000);
    QCOMPARE(c.options.retryMaxMs, 30000);
}

void TestCorvaineCommandLine::optionsSetTheRun() {
    const TCommandLine c = parseCommandLine(
        {"Corvaine", "--port", "demo/ttyA", "--send", "--replay=cap.txt", "--tick-ms", "25"});
    QCOMPARE(c.action, TCommandLine::Run);
    // Both sides go through portName, so this shows that the parser applies it, whatever the
    // platform makes of the path.
    QCOMPARE(c.options.port, std::optional<QString>(PortArgument::portName(QStringLiteral("demo/ttyA"))));
    QVERIFY(c.options.sendAtStart);
    QCOMPARE(c.options.replayFile, QStringLiteral("cap.txt"));
    QCOMPARE(c.options.tickMs, 25);
    // A lost port is retried after 1 s, up to 30 s, of those seconds.
    QCOMPARE(c.options.retryFirstMs, 25);
    // 30 ticks of 25 ms make 750 ms; had the limit stayed at its default, this would still read
    // 30000.
    QCOMPARE(c.options.retryMaxMs, 750);
}

void TestCorvaineCommandLine::helpAndVersionAreRecognised() {
    const TCommandLine help = parseCommandLine({"Corvaine", "--help"});
    QCOMPARE(help.action, TCommandLine::ShowHelp);
    QVERIFY(help.helpText.contains(QLatin1String("--tick-ms")));
    QVERIFY(help.helpText.contains(QLatin1String("For testing")));
    QCOMPARE(parseCommandLine({"Corvaine", "--version"}).action, TCommandLine::ShowVersion);
}

void TestCorvaineCommandLine::theWindowSystemsOwnOptionsPass() {
    // The values "offscreen" and "+0+0" must be consumed with their options, or they would be
    // refused like the stray argument in the malformed rows. --send at the end proves that later
    // options are still read.
    const TCommandLine c =
        parseCommandLine({"Corvaine", "-platform", "offscreen", "-geometry", "+0+0", "-reverse", "--send"});
    QCOMPARE(c.action, TCommandLine::Run);
    QVERIFY(c.options.sendAtStart);
    QVERIFY(!c.helpText.contains(QLatin1String("geometry")));
    // Although single-dash options of the window system pass, the short -h must still be taken as
    // a request for help.
    QCOMPARE(parseCommandLine({"Corvaine", "-h"}).action, TCommandLine::ShowHelp);
}

void TestCorvaineCommandLine::aRelativePortPathIsTakenFromTheWorkingFolder() {
#ifdef Q_OS_WIN
    QCOMPARE(PortArgument::portName(QStringLiteral("COM3")), QStringLiteral("COM3"));
#else
    QCOMPARE(PortArgument::portName(QStringLiteral("demo/ttyA")),
             QDir::current().absoluteFilePath("demo/ttyA"));
    QCOMPARE(PortArgument::portName(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    // Without a slash the name is left alone, so a plain device name is not turned into a file of
    // the working folder.
    QCOMPARE(PortArgument::portName(QStringLiteral("ttyUSB0")), QStringLiteral("ttyUSB0"));
    const TCommandLine c = parseCommandLine({"Corvaine", "--port", "./ttyB"});
    // The "./" survives on both sides, because absoluteFilePath joins the paths without cleaning
    // them.
    QCOMPARE(c.options.port, std::optional<QString>(QDir::current().absoluteFilePath("./ttyB")));
#endif
}

void TestCorvaineCommandLine::malformedArgumentsFailWithAMessage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"Corvaine", "--baud", "4800"};
    QTest::newRow("port without a name") << QStringList{"Corvaine", "--port"};
    // Here a value is given but empty, a different case from the row above, where no value follows
    // at all.
    QTest::newRow("empty port name") << QStringList{"Corvaine", "--port="};
    QTest::newRow("empty replay file") << QStringList{"Corvaine", "--replay", ""};
    QTest::newRow("tick not a number") << QStringList{"Corvaine", "--tick-ms", "fast"};
    QTest::newRow("tick of zero") << QStringList{"Corvaine", "--tick-ms", "0"};
    QTest::newRow("negative tick") << QStringList{"Corvaine", "--tick-ms=-5"};
    // An hour is 3600000 ms, so this is the first value past the limit.
    QTest::newRow("tick beyond an hour") << QStringList{"Corvaine", "--tick-ms", "3600001"};
    QTest::newRow("stray argument") << QStringList{"Corvaine", "capture.txt"};
}

void TestCorvaineCommandLine::malformedArgumentsFailWithAMessage() {
    QFETCH(QStringList, arguments);
    const TCommandLine c = parseCommandLine(arguments);
    QCOMPARE(c.action, TCommandLine::Fail);
    QVERIFY(!c.error.isEmpty());
}

void TestCorvaineCommandLine::replayOptionsAndFaultsAreRead() {
    // The defaults are pinned first, so that each value set below is known to differ from its
    // default and an option that was ignored would show.
    const TCommandLine defaults = parseCommandLine({"Corvaine"});
    QCOMPARE(defaults.options.replay.speed, 1.0);
    QVERIFY(!defaults.options.replay.restamp);
    QVERIFY(defaults.options.replay.loop);
    // An unset start time is an empty optional rather than midnight, which is itself a valid
    // start.
    QVERIFY(!defaults.options.replay.startAt);
    QVERIFY(!defaults.options.faults.any());
    QCOMPARE(defaults.options.faults.seed, quint64(1));

    const TCommandLine c =
        parseCommandLine({"Corvaine", "--speed", "0.5", "--restamp", "--once", "--start-at", "23:05:09",
                          "--seed", "18446744073709551615", "--drop-bursts", "2.5", "--silence-every", "3:20",
                          "--garbage-every", "100", "--cut-lines=7%"});
    QCOMPARE(c.action, TCommandLine::Run);
    QCOMPARE(c.options.replay.speed, 0.5);
    QVERIFY(c.options.replay.restamp);
    QVERIFY(!c.options.replay.loop);
    QCOMPARE(c.options.replay.startAt, std::optional<QTime>(QTime(23, 5, 9)));
    // 2^64 - 1, the largest seed; reading it through a signed or floating-point number would lose
    // it.
    QCOMPARE(c.options.faults.seed, quint64(18446744073709551615ull));
    QCOMPARE(c.options.faults.dropBurstsPercent, 2.5);
    // "3:20" is split at the colon: every 3 minutes, a silence of 20 seconds.
    QCOMPARE(c.options.faults.silenceEveryMinutes, 3);
    QCOMPARE(c.options.faults.silenceSeconds, 20);
    QCOMPARE(c.options.faults.garbageEvery, 100);
    // The percent sign is optional: "7%" reads as 7.0 here, and "2.5" above was given without one.
    QCOMPARE(c.options.faults.cutLinesPercent, 7.0);
    // Looping is already the default, so this shows that naming it is accepted and does not change
    // it.
    QVERIFY(parseCommandLine({"Corvaine", "--loop"}).options.replay.loop);
    QCOMPARE(parseCommandLine({"Corvaine", "--speed", "10"}).options.replay.speed, 10.0);
}

void TestCorvaineCommandLine::everyOptionIsInTheHelp() {
    const QString help = parseCommandLine({"Corvaine", "--help"}).helpText;
    // The list is kept by hand, so a new option has to be added here to be covered. The option is
    // also the failure message, which tells which one the help lacks.
    for (const char *option :
         {"--port", "--send", "--replay", "--speed", "--restamp", "--loop", "--once", "--start-at", "--seed",
          "--drop-bursts", "--silence-every", "--garbage-every", "--cut-lines", "--tick-ms"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

void TestCorvaineCommandLine::badReplayAndFaultValuesFailWithAMessage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentions"); // a word of the message that names the culprit
    QTest::newRow("speed of zero") << QStringList{"Corvaine", "--speed", "0"} << "speed";
    QTest::newRow("negative speed") << QStringList{"Corvaine", "--speed=-1"} << "speed";
    QTest::newRow("speed not a number") << QStringList{"Corvaine", "--speed", "fast"} << "speed";
    // A well-formed number, so it is the range and not the number format that refuses it.
    QTest::newRow("speed beyond the limit") << QStringList{"Corvaine", "--speed", "1e9"} << "speed";
    // Qt's number conversion accepts "inf", so a successful conversion alone is not enough to take
    // the value.
    QTest::newRow("speed not finite") << QStringList{"Corvaine", "--speed", "inf"} << "speed";
    // The decimal sign is a point, as in "0.5" above, and a comma is refused rather than read as
    // one.
    QTest::newRow("speed with a decimal comma") << QStringList{"Corvaine", "--speed", "0,5"} << "speed";
    // Each is valid alone; only the pair is refused. It is the one row without a value to quote
    // back.
    QTest::newRow("loop and once") << QStringList{"Corvaine", "--loop", "--once"} << "--once";
    QTest::newRow("start at 24 o'clock") << QStringList{"Corvaine", "--start-at", "24:00:00"} << "start";
    QTest::newRow("start at minute 60") << QStringList{"Corvaine", "--start-at", "12:60:00"} << "start";
    // The form is strictly HH:mm:ss: this row lacks a part, and the next one lacks the leading
    // zero of the hour.
    QTest::newRow("start without seconds") << QStringList{"Corvaine", "--start-at", "12:00"} << "start";
    QTest::newRow("start with one-digit hour") << QStringList{"Corvaine", "--start-at", "9:00:00"} << "start";
    QTest::newRow("negative seed") << QStringList{"Corvaine", "--seed", "-1"} << "seed";
    QTest::newRow("seed not a number") << QStringList{"Corvaine", "--seed", "x"} << "seed";
    // 2^64, one more than the largest seed accepted above; it must fail and not wrap round to 0.
    QTest::newRow("seed beyond 64 bits")
        << QStringList{"Corvaine", "--seed", "18446744073709551616"} << "seed";
    QTest::newRow("drop above 100") << QStringList{"Corvaine", "--drop-bursts", "101"} << "drop-bursts";
    QTest::newRow("negative drop") << QStringList{"Corvaine", "--drop-bursts", "-5"} << "drop-bursts";
    QTest::newRow("drop not a number") << QStringList{"Corvaine", "--drop-bursts", "some"} << "drop-bursts";
    // Half a percent too much, with the sign attached, so the limit must hold after the sign has
    // been dealt with.
    QTest::newRow("cut above 100") << QStringList{"Corvaine", "--cut-lines", "100.5%"} << "cut-lines";
    QTest::newRow("silence without seconds") << QStringList{"Corvaine", "--silence-every", "1"} << "silence";
    QTest::newRow("silence of zero seconds")
        << QStringList{"Corvaine", "--silence-every", "1:0"} << "silence";
    QTest::newRow("silence every zero minutes")
        << QStringList{"Corvaine", "--silence-every", "0:5"} << "silence";
    // 60 seconds of silence would fill the whole 1-minute period and leave no time to send; the
    // silence has to be shorter than its period.
    QTest::newRow("silence as long as its period")
        << QStringList{"Corvaine", "--silence-every", "1:60"} << "silence";
    // A day has 1440 minutes, so 1441 is the first period refused.
    QTest::newRow("silence beyond a day")
        << QStringList{"Corvaine", "--silence-every", "1441:5"} << "silence";
    QTest::newRow("garbage every zero") << QStringList{"Corvaine", "--garbage-every", "0"} << "garbage";
    // A count of whole items, unlike the percentages, so a fraction is refused.
    QTest::newRow("garbage every half") << QStringList{"Corvaine", "--garbage-every", "0.5"} << "garbage";
}

void TestCorvaineCommandLine::badReplayAndFaultValuesFailWithAMessage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentions);
    const TCommandLine c = parseCommandLine(arguments);
    QCOMPARE(c.action, TCommandLine::Fail);
    // Case is ignored because the word may open the sentence with a capital. On failure the whole
    // message is printed.
    QVERIFY2(c.error.contains(mentions, Qt::CaseInsensitive), qPrintable(c.error));
    // section() takes what follows the last "=": "--speed=-1" gives "-1", while an argument
    // without "=", such as "1e9", comes back whole.
    QVERIFY2(c.error.contains(arguments.last().section(QLatin1Char('='), -1)) || mentions == "--once",
             qPrintable(c.error)); // the value given is quoted back
}

void TestCorvaineCommandLine::aNamedReplayFileMustBeReadable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mentions"); // empty: the file can be replayed
    QTest::newRow("readable file") << "file"
                                   << "";
    // An empty file is no error: there is nothing to replay, but it can be read.
    QTest::newRow("empty file") << "empty"
                                << "";
    QTest::newRow("missing file") << "missing"
                                  << "does not exist";
    QTest::newRow("folder") << "folder"
                            << "not a regular file";
    QTest::newRow("unreadable file") << "unreadable"
                                     << "cannot be read";
}

void TestCorvaineCommandLine::aNamedReplayFileMustBeReadable() {
    QFETCH(QString, kind);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // All kinds use the same path; for "missing" neither branch below runs, so nothing is there.
    const QString path = dir.filePath(QStringLiteral("capture.txt"));
    if (kind == "file" || kind == "empty" || kind == "unreadable") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind != "empty")
            file.write("UTC Time  : 12:00:00 07/03/16\r\n");
        // Closed before the permissions change, so that the bytes are on file and the later open
        // is a fresh one.
        file.close();
        if (kind == "unreadable") {
            QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
            // The superuser can read a file whatever its permissions, so the case cannot be set up
            // then. The trial open finds this out, and only this row is skipped.
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("this user reads files without read permission (root)");
        }
    } else if (kind == "folder") {
        // A folder under the file's name exists, so it gets past a mere existence check and must
        // be refused for its type.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("capture.txt")));
    }
    // An empty string means that the file can be replayed; otherwise the text is the reason.
    const QString problem = Corvaine::replayFileProblem(path);
    if (mentions.isEmpty()) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        QVERIFY2(problem.contains(mentions), qPrintable(problem));
        // The message must also carry the path, so the user sees which file was meant.
        QVERIFY2(problem.contains(path), qPrintable(problem));
    }
}

void TestCorvaineCommandLine::aBadOptionIsAUsageErrorInOneLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    // Only the arguments proper are listed, since QProcess supplies the program name itself. The
    // reason is the end of the message before the closing hint, so it may be just the tail of a
    // sentence, as in the next row.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("speed out of range") << QStringList{"--speed", "0"} << "from 0.01 to 1000, not '0'.";
}

void TestCorvaineCommandLine::aBadOptionIsAUsageErrorInOneLine() {
    // Status 2 as for every program of the suite; the reason and where the options are
    // listed, not the whole help.
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both variables gone, the child inherits neither an X display nor a platform choice from
    // the test run, and the usage error has to come out all the same.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVAINE_EXE), arguments);
    // A program that took the option and went on to run would not end by itself and would fail
    // here after 20 seconds.
    QVERIFY(process.waitForFinished(20000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // The error belongs on standard error alone, so output that is piped elsewhere stays empty.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // Skipping empty parts drops the piece behind the final line end, so a single line of output
    // gives a list of one.
    const QStringList lines =
        // CR LF on Windows, where the C library's text mode writes each line end so.
        QString::fromLocal8Bit(process.readAllStandardError())
            .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // This also guards lines[0] below: a failed comparison leaves the slot before an empty list is
    // indexed.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QLatin1String("Corvaine: ")) &&
                 lines[0].endsWith(reason + QLatin1String(" Try 'Corvaine --help'.")),
             qPrintable(lines[0]));
}

void TestCorvaineCommandLine::theProgramRefusesANamedReplayFileItCannotRead() {
    // Without the check the window opened with an empty list and Send sent nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only named and never created; the fresh temporary folder makes sure that no such file
    // exists.
    const QString missing = dir.filePath(QStringLiteral("no-such-capture.txt"));
    const TestPrograms::TRun run = TestPrograms::run(
        QStringLiteral(CORVAINE_EXE), {QStringLiteral("--replay"), missing},
        TestPrograms::environment(TestPrograms::TDisplay::NoPlatform, dir.path()), QString(), 20000);
    // A named file that cannot be replayed is a bad argument, as for every program.
    QCOMPARE(run.status, 2);
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.contains(missing) && err.contains(QStringLiteral("does not exist")), qPrintable(err));
    // Trimming removes the final line end, so any line break still counted would mean a second
    // line of output.
    QVERIFY2(err.trimmed().count(QLatin1Char('\n')) == 0 && err.trimmed().endsWith("Try 'Corvaine --help'."),
             qPrintable(err));
}

// The test itself needs no window system; only a core application is created, which is enough to
// start child processes.
QTEST_GUILESS_MAIN(TestCorvaineCommandLine)
#include "tst_CorvaineCommandLine.moc"
