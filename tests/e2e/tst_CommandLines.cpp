// The four programs answer their command lines alike: a bad argument ends the program with
// status 2 and one line on standard error, the reason and a pointer to --help; --version and
// --help print on standard output with status 0. No display is needed for any of it.
#include "ProgramRun.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Starts the built programs one at a time as child processes and compares exit status, standard
// output and standard error with exact expected text. The _data slots fill tables of cases, and Qt
// Test calls the slot of the same name once per row. Each case goes through executable(), which
// turns a program's name into its path, and run(), which starts it and hands back status and text.
// The runs share one temporary folder, so initTestCase() checks it before any of them.
class TestCommandLines : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    struct TRun {
        // No expected status is negative, so a result left at -1 fails the first comparison of
        // whichever test asked for the run.
        int status = -1;
        QString out, err;
    };
    TRun run(const QString &program, const QStringList &arguments) {
        QProcessEnvironment env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform, FDir.path());
        // systemd sets this variable for services that log to the journal. Inherited from a test
        // run under such a service, it could tell a program that its standard error is the
        // journal.
        env.remove(QStringLiteral("JOURNAL_STREAM"));
        const TestPrograms::TRun r = TestPrograms::run(program, arguments, env, FDir.path());
        // A negative status yields the default result: status -1 and both texts empty, whatever
        // was captured.
        if (r.status < 0)
            return {};
        // A Windows console's text mode writes each line end as CR LF: compared as LF.
        auto text = [](const QByteArray &bytes) {
            return QString::fromLocal8Bit(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        };
        return {r.status, text(r.out), text(r.err)};
    }
    // The name is also the one the program prints before its messages. Any name not listed falls
    // through to rxgen, so a new program needs its own branch here.
    static QString executable(const QString &name) {
        if (name == u"Cardwyn")
            return QStringLiteral(CARDWYN_EXE);
        if (name == u"Tessmoor")
            return QStringLiteral(TESSMOOR_EXE);
        if (name == u"Corvaine")
            return QStringLiteral(CORVAINE_EXE);
        return QStringLiteral(RXGEN_EXE);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // The reason is only the middle of the expected line, full stop included; the test adds the
    // program's name and the pointer to --help. Wording differs by program: Cardwyn and Corvaine
    // name an unknown option without its dashes, Tessmoor and rxgen with them.
    void badArgumentsEndWithOneLineAndStatusTwo_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Cardwyn, unknown option")
            << "Cardwyn" << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        QTest::newRow("Cardwyn, missing value")
            << "Cardwyn" << QStringList{"--port"} << "Missing value after '--port'.";
        QTest::newRow("Cardwyn, no such folder")
            << "Cardwyn" << QStringList{"--headless", "--log-dir", "no-such-folder"}
            << "No such folder: no-such-folder.";
        QTest::newRow("Tessmoor, unknown option")
            << "Tessmoor" << QStringList{"--reprot", "x.txt"} << "unknown option \"--reprot\".";
        QTest::newRow("Tessmoor, a mode without files")
            << "Tessmoor" << QStringList{"--days"} << "--days needs at least one FILE.";
        // out.png is taken as the picture to write, which leaves no FILE.
        QTest::newRow("Tessmoor, --png without files")
            << "Tessmoor" << QStringList{"--png", "out.png"} << "--png needs OUT.png and at least one FILE.";
        QTest::newRow("Corvaine, unknown option")
            << "Corvaine" << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        QTest::newRow("Corvaine, speed out of range")
            << "Corvaine" << QStringList{"--speed", "0"}
            << "The speed must be a number of bursts a second from 0.01 to 1000, not '0'.";
        QTest::newRow("Corvaine, a replay file that is missing")
            << "Corvaine" << QStringList{"--replay", "missing.txt"}
            << "The replay file 'missing.txt' does not exist.";
        QTest::newRow("rxgen, unknown option")
            << "rxgen" << QStringList{"--fast"} << "unknown option \"--fast\".";
        QTest::newRow("rxgen, nothing given") << "rxgen" << QStringList{} << "--start is required.";
    }
    void badArgumentsEndWithOneLineAndStatusTwo() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const TRun r = run(executable(program), arguments);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QString());
        // Both %1 take the program's name, as in "Tessmoor: --days needs at least one FILE. Try
        // 'Tessmoor --help'." The whole text is compared, so a second line or a missing line end
        // fails too.
        QCOMPARE(r.err, QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, reason));
    }

    // Each row holds the complete --port arguments and not just the value, so that one row can
    // give the option twice.
    void bothPortProgramsRefuseTheSamePortAlike_data() {
        QTest::addColumn<QStringList>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("network port without its port")
            << QStringList{"--port", "tcp://gps-box"} << "--port tcp://gps-box: no port after the host.";
        QTest::newRow("network port with a user")
            << QStringList{"--port", "tcp://me@gps-box:4001"}
            << "--port tcp://me@gps-box:4001: a user part (user@) has no place in it.";
        QTest::newRow("network port 0")
            << QStringList{"--port", "tcp://gps-box:0"}
            << "--port tcp://gps-box:0: the port must be a number from 1 to 65535.";
        QTest::newRow("blank") << QStringList{"--port", " "} << "The port name after --port is empty.";
        QTest::newRow("twice") << QStringList{"--port", "ttyA", "--port", "ttyB"} << "Give --port once.";
    }
    void bothPortProgramsRefuseTheSamePortAlike() {
        QFETCH(QStringList, port);
        QFETCH(QString, reason);
        // Headless, as a service starts them: refused at once, never retried.
        for (const QString &program : {QStringLiteral("Cardwyn"), QStringLiteral("Corvaine")}) {
            // The "twice" row, for example, runs as --headless --port ttyA --port ttyB.
            const TRun r = run(executable(program), QStringList{"--headless"} + port);
            QCOMPARE(r.status, 2);
            QCOMPARE(r.out, QString());
            QCOMPARE(r.err, QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, reason));
        }
    }

    void versionAndHelpAnswerOnStandardOutput_data() {
        QTest::addColumn<QString>("program");
        for (const char *program : {"Cardwyn", "Tessmoor", "Corvaine", "rxgen"})
            QTest::newRow(program) << QString::fromLatin1(program);
    }
    void versionAndHelpAnswerOnStandardOutput() {
        QFETCH(QString, program);
        // -v means --version in every program, and -h --help.
        for (const char *option : {"--version", "-v"}) {
            const TRun version = run(executable(program), {QString::fromLatin1(option)});
            QCOMPARE(version.status, 0);
            QCOMPARE(version.out, QStringLiteral("%1 %2\n").arg(program, QStringLiteral(APP_VERSION)));
            QCOMPARE(version.err, QString());
        }
        const TRun help = run(executable(program), {QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        // One or more blanks may follow the comma, so the column layout of the help is free to
        // differ between programs.
        QVERIFY2(help.out.contains(QRegularExpression(QStringLiteral("-v, +--version"))),
                 qPrintable(help.out));
        QCOMPARE(help.err, QString());
        // The status of -h needs no check of its own: a run that failed to start gives empty text,
        // which cannot equal the help matched above.
        QCOMPARE(run(executable(program), {QStringLiteral("-h")}).out, help.out);
    }

    // The seal check reads the days side by side on worker threads, which match the logs'
    // names: the program still ends, with its table (on Windows it once hung at its end).
    void aModeThatChecksDaysOnWorkerThreadsEnds() {
        const QString folder = FDir.filePath(QStringLiteral("days"));
        QVERIFY(QDir().mkpath(folder));
        for (int day = 1; day <= 3; ++day) {
            // The day is padded to two digits, so 1 gives 2024-03-01_rx_data.txt, the same date as
            // the --start passed below.
            const QString name = QStringLiteral("2024-03-%1_rx_data.txt").arg(day, 2, 10, QLatin1Char('0'));
            const TRun made =
                run(executable(QStringLiteral("rxgen")),
                    {"--start", QStringLiteral("2024-03-%1T00:00:00").arg(day, 2, 10, QLatin1Char('0')),
                     "--duration", "10m", "--seed", "3", "--out", QDir(folder).filePath(name)});
            QCOMPARE(made.status, 0);
        }
        const TRun verify = run(executable(QStringLiteral("Tessmoor")), {QStringLiteral("--verify"), folder});
        QCOMPARE(verify.status, 0);
        // Dropping empty parts removes the piece after the last line end, which would otherwise
        // count as a row.
        const QStringList rows = verify.out.split(u'\n', Qt::SkipEmptyParts);
        // One line comes ahead of the three days. This check must stay before the indexing below,
        // which would run past the end of a shorter list.
        QCOMPARE(rows.size(), 4);
        QVERIFY2(rows[1].startsWith(QStringLiteral("2024-03-01_rx_data.txt,unsealed,")), qPrintable(rows[1]));
        // Day 1 in the first place and day 3 in the last show that the table keeps date order,
        // whichever worker finishes first.
        QVERIFY2(rows[3].startsWith(QStringLiteral("2024-03-03_rx_data.txt,unsealed,")), qPrintable(rows[3]));
    }
};

QTEST_GUILESS_MAIN(TestCommandLines)
#include "tst_CommandLines.moc"
