// A window program started where no window can open: one line that says so and what works
// without a display, exit status 2, instead of the window system's abort. The rule itself
// first, then the three real programs.
#include "DisplayCheck.h"
#include "ProgramRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The first test calls the rule in-process with invented arguments and variables; the second
// starts the built programs and reads their exit status and output. Each has a _data function that
// fills its table, and Qt Test runs the test once for each row.
class TestNoDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWindowCanOpenOnlyWhereTheChosenPlatformFindsItsDisplay_data();
    void aWindowCanOpenOnlyWhereTheChosenPlatformFindsItsDisplay();
    void eachWindowProgramSaysSoAndNamesWhatWorksWithoutOne_data();
    void eachWindowProgramSaysSoAndNamesWhatWorksWithoutOne();

private:
    // Stands in for the session's runtime folder, so a Wayland socket of the tester's own desktop
    // cannot change a result. The started programs also get it as working directory.
    QTemporaryDir FTemp;
};

void TestNoDisplay::aWindowCanOpenOnlyWhereTheChosenPlatformFindsItsDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<bool>("missing");
    const QStringList none;
    // The last value is what the row expects: true when no window can open.
    QTest::newRow("nothing set") << none << none << true;
    QTest::newRow("X display") << none << QStringList{"DISPLAY=:0"} << false;
    // A variable that is set but empty counts as not set.
    QTest::newRow("empty X display") << none << QStringList{"DISPLAY="} << true;
    // Just the platform asked for counts: the X display that is there does not help Wayland.
    QTest::newRow("Wayland asked, X there")
        << none << QStringList{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"} << true;
    QTest::newRow("Wayland") << none << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-1"}
                             << false;
    // With a list, one usable entry is enough: Wayland finds nothing, xcb finds DISPLAY=:1.
    QTest::newRow("Wayland, else X") << none << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:1"}
                                     << false;
    QTest::newRow("offscreen") << none << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
    // What follows the colon is options; the platform is still vnc, which needs no display.
    QTest::newRow("vnc with its options") << none << QStringList{"QT_QPA_PLATFORM=vnc:size=800x600"} << false;
    // The variable alone would give true here, as xcb has no DISPLAY; the argument overrides it.
    QTest::newRow("-platform wins") << QStringList{"-platform", "offscreen"}
                                    << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
    // The same precedence the other way round, in the spelling with two dashes and an equals sign.
    QTest::newRow("-platform xcb, no X")
        << QStringList{"--platform=xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    QTest::newRow("a file named -platform's value") << QStringList{"day.txt"} << none << true;
}

void TestNoDisplay::aWindowCanOpenOnlyWhereTheChosenPlatformFindsItsDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, missing);
    // Starts empty, not as a copy of the tester's environment, so a real DISPLAY cannot leak into
    // a row.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FTemp.path()); // no Wayland socket there
    // Cut at the first equals sign only: "DISPLAY=" gives the name DISPLAY and an empty value, and
    // a value may itself hold the sign.
    for (const QString &pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const QString reason = DisplayCheck::missingDisplay(arguments, env);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QVERIFY(reason.isEmpty());
#else
    // The reason is empty when a window can open, so its presence is compared with the row.
    QCOMPARE(!reason.isEmpty(), missing);
#endif
}

// The row's tag is also the program name that the expected message begins with.
void TestNoDisplay::eachWindowProgramSaysSoAndNamesWhatWorksWithoutOne_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("without");
    QTest::newRow("Cardwyn") << QStringLiteral(CARDWYN_EXE) << QStringLiteral("Cardwyn --headless");
    QTest::newRow("Tessmoor") << QStringLiteral(TESSMOOR_EXE)
                              << QStringLiteral("Tessmoor --report, --days or --png OUT.png FILE");
    QTest::newRow("Corvaine") << QStringLiteral(CORVAINE_EXE) << QStringLiteral("Corvaine --headless");
}

void TestNoDisplay::eachWindowProgramSaysSoAndNamesWhatWorksWithoutOne() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the desktop is always there");
#endif
    QFETCH(QString, program);
    QFETCH(QString, without);
    QProcessEnvironment env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform,
                                                        FTemp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FTemp.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(FTemp.path());
    p.start(program, {});
    QVERIFY(p.waitForFinished(10000));
    // Checked before the exit code, which means nothing after a crash such as an abort.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString name = QTest::currentDataTag();
    // The whole of standard error is compared, so one more line from the window system would fail
    // the row.
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
             QStringLiteral(
                 "%1: no display (DISPLAY and WAYLAND_DISPLAY are not set); no window can open. Without a "
                 "display: %2.\n")
                 .arg(name, without));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_NoDisplay.moc"
