// The command-line modes: --report prints the copy row, --csv the points, errors go to
// standard error with nothing on standard output.
#include "CopyRow.h"
#include "LogFixture.h"
#include "ProgramRun.h"
#include "ReportCommand.h"
#include "SystemTexts.h"
#include "TextFiles.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tessmoor;

namespace {

// One minute closed at 12:01:01 by hand: fix 3D, 2D, 3D; PDOP 3, 4, 2; lists of 6, 8, 6 entries.
const QStringList FixtureLines = {
    "UTC Time  : 12:00:00 07/03/16",
    "PDOP      :  3",
    "Sat PRN   : 12,05,07,00,00,00",
    "Sat level : 5,3,6,0,0,0",
    "Fix, Mode : 3D , Fine",
    "UTC Time  : 12:01:00 07/03/16",
    "PDOP      :  4",
    "Sat PRN   : 12,05,07,09,00,00,00,00",
    "Sat level : 5,3,6,2,0,0,0,0",
    "Fix, Mode : 2D , Coarse",
    "UTC Time  : 12:01:01 07/03/16",
    "PDOP      :  2",
    "Sat PRN   : 12,05,07,00,00,00",
    "Sat level : 5,3,6,0,0,0",
    "Fix, Mode : 3D , Fine",
    "UTC Time  : 12:01:02 07/03/16",
};

using TestPrograms::TRun;

// Starts the built program without a display and inside workingFolder, which is why the tests may
// pass bare file names. LC_ALL goes in after environment() has filled the map, so it replaces a
// locale found there, and messages with file names in them come out as UTF-8.
TRun runExecutable(const QStringList &arguments, const QString &workingFolder) {
    QProcessEnvironment env = TestPrograms::environment(TestPrograms::TDisplay::NoPlatform);
    env.insert("LC_ALL", "C.UTF-8");
    return TestPrograms::run(QStringLiteral(TESSMOOR_EXE), arguments, env, workingFolder, 20000);
}

// Calls runCommand() directly, with two memory buffers in place of standard output and standard
// error. Both must be open before the call, because a closed QIODevice takes no bytes. The result
// has the form that runExecutable() gives, so the checks read alike.
TRun runInProcess(const QStringList &arguments) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int status = runCommand(arguments, out, err);
    return {status, out.data(), err.data()};
}

} // namespace

// The checks enter at three depths: the started program, where exit status, raw bytes or the
// absence of a window matter; runCommand() in this process; and the parsers alone, where no file
// needs to exist.
class TestReportCommand : public QObject {
    Q_OBJECT

private:
    // Shared by the tests and removed with the object. Tests add files of their own, so a new name
    // must not clash with one in use, and 2016-03-06_rx_data.txt must stay absent, since the
    // unreadable-file rows count on its being missing.
    QTemporaryDir FDir;

private Q_SLOTS:
    // Qt Test runs this before the other slots, so the fixture log is there whatever single test
    // is chosen on the command line.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        TestFiles::saveLines(FDir.filePath("2016-03-07_rx_data.txt"), FixtureLines);
    }

    // Of the three fix lines one is 2D and two are 3D, hence 33% and 67%; the PDOP average is (3 +
    // 4 + 2) / 3 = 3.00, and the 16 lines are the entries of FixtureLines. Running the program
    // itself also pins the tabs and the closing CR LF as they reach standard output.
    void reportPrintsTheCopyRowByteForByte() {
        const TRun run = runExecutable({"--report", "2016-03-07_rx_data.txt"}, FDir.path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("Fixes: none/2D/3D:  0%, 33%, 67%  (0, 1, 2)\t"
                                     "Control: inactive/coarse/fine:  0%, 33%, 67%  (0, 1, 2) "
                                     "Average PDOP: 3.00,  GPS-seeking 33% (lower is better)\t"
                                     "2016-Mar-07 from 12:00 to 12:00, 16 lines\r\n"));
    }

    // Compares two runs over the same log, one with noise lines put into its middle, so that a
    // reader which stops at a NUL loses the second half and gives another summary.
    void aNulFromTheSerialLineEndsNothing() {
        // Garbage NULs, inside a line and at a line start: every line after them is read
        // and counted, and nothing is said about them.
        const QByteArray whole =
            TextFile::toAnsi(FixtureLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QByteArray bytes = whole;
        // The search starts halfway and the 2 steps over the CR LF it finds, so the noise goes in
        // at the start of a line and splits no real one.
        const qsizetype middle = bytes.indexOf("\r\n", bytes.size() / 2) + 2;
        // The length 8 must be given: built from the literal alone, the array would end at the
        // first NUL and hold just the X. The eight bytes make two lines, "X NUL Y" and a lone NUL.
        bytes.insert(middle, QByteArray("X\0Y\r\n\0\r\n", 8));
        const QString noisy = FDir.filePath("noisy_rx_data.txt");
        TextFile::saveBytes(noisy, bytes);
        const TRun run = runExecutable({"--report", noisy}, FDir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        // The two noise lines count as lines like the rest: 16 in the fixture and 2 more make ",
        // 18 lines".
        QVERIFY2(run.out.endsWith(QStringLiteral(", %1 lines\r\n").arg(whole.count('\n') + 2).toUtf8()),
                 run.out.constData());
        // The same summary as without the noise: the lines after it all count.
        const QString clean = FDir.filePath("clean_rx_data.txt");
        TextFile::saveBytes(clean, whole);
        const TRun cleanRun = runExecutable({"--report", clean}, FDir.path());
        // The field after the last tab holds the line count, 18 against 16, so the comparison
        // stops before it and covers the fix, mode and PDOP figures.
        QCOMPARE(run.out.left(run.out.lastIndexOf('\t')), cleanRun.out.left(cleanRun.out.lastIndexOf('\t')));

        const TRun days = runExecutable({"--days", noisy}, FDir.path());
        QCOMPARE(days.status, 0);
        QCOMPARE(days.err, QByteArray());
        // The newline in front shows that the name starts a row of its own and is not part of the
        // header or of a longer path.
        QVERIFY(days.out.contains("\nnoisy_rx_data.txt,"));
    }

    void csvListsEverySeriesInVisitingOrder() {
        const TRun run = runInProcess({"--csv", FDir.filePath("2016-03-07_rx_data.txt")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        // Line means 14/6 and 16/8 summed and averaged in single precision.
        QCOMPARE(run.out, QByteArray("series,utc,daycount,value\n"
                                     "Strength,2016-03-07T12:01:01,42436.500706019,0\n"
                                     "Strength,2016-03-07T12:01:01,42436.500706019,2.16667\n"
                                     "Num good,2016-03-07T12:01:01,42436.500706019,0\n"
                                     "Num good,2016-03-07T12:01:01,42436.500706019,2\n"
                                     "2D/3D fix,2016-03-07T12:01:01,42436.500706019,0\n"
                                     "2D/3D fix,2016-03-07T12:01:01,42436.500706019,0.8\n"
                                     "PDOP,2016-03-07T12:01:01,42436.500706019,10\n"
                                     "PDOP,2016-03-07T12:01:01,42436.500706019,3\n"
                                     "Signal,2016-03-07T12:01:01,42436.500706019,0\n"
                                     "Signal,2016-03-07T12:01:01,42436.500706019,100\n"
                                     "Mode,2016-03-07T12:01:01,42436.500706019,0\n"
                                     "Mode,2016-03-07T12:01:01,42436.500706019,10\n"));
    }

    // The same closed minute as in the --csv test, here as one row: 2.16667 is cut to two decimals
    // as 2.17, and 2D and coarse come from the burst of 12:01:00, the last before the closing
    // line.
    void minutesNameTheMinuteDescribedAndStatesInWords() {
        // The point at 12:01:01 describes the minute 12:00; the gap rule's baseline point at
        // the same time is no value and has no row.
        const TRun run = runInProcess({"--minutes", FDir.filePath("2016-03-07_rx_data.txt")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("time,strength,good_satellites,fix,pdop,signal_percent,mode\n"
                                     "2016-03-07T12:00:00,2.17,2.00,2D,3,100.00,coarse\n"));
        // A minute without a fix-and-mode line before it, and without PDOP: blanks.
        const QString sparse = FDir.filePath("sparse_rx_data.txt");
        // Three time lines are the least that closes a minute: 12:00:00 opens it, 12:01:00 marks
        // its end and 12:01:01 makes the point. The one level line gives 14/6 = 2.33 and two good
        // satellites.
        TestFiles::saveLines(sparse, {"UTC Time  : 12:00:00 07/03/16", "Sat PRN   : 12,05,07,00,00,00",
                                      "Sat level : 5,3,6,0,0,0", "UTC Time  : 12:01:00 07/03/16",
                                      "UTC Time  : 12:01:01 07/03/16"});
        const TRun blanks = runInProcess({"--minutes", sparse});
        // Four commas in a row leave fix, pdop, signal_percent and mode empty, so an unknown value
        // cannot be taken for a zero.
        QCOMPARE(blanks.out, QByteArray("time,strength,good_satellites,fix,pdop,signal_percent,mode\n"
                                        "2016-03-07T12:00:00,2.33,2.00,,,,\n"));
    }

    // The second row puts a readable file first. A program that wrote its CSV file by file would
    // already have sent rows to standard output when it met the missing one.
    void unreadableFileIsReportedOnStandardErrorOnly_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("report of a missing file") << "--report" << QStringList{"2016-03-06_rx_data.txt"};
        QTest::newRow("csv of a good and a missing file")
            << "--csv" << QStringList{"2016-03-07_rx_data.txt", "2016-03-06_rx_data.txt"};
    }
    // Status 1 stands for a file that could not be read, apart from the 2 that wrongArguments()
    // expects for a command line that makes no sense.
    void unreadableFileIsReportedOnStandardErrorOnly() {
        QFETCH(QString, option);
        QFETCH(QStringList, files);
        const TRun run = runExecutable(QStringList{option} + files, FDir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        // One newline, and that at the end, means exactly one complete line: no second message for
        // the same file.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.endsWith('\n'), run.err.constData());
        // The argument was a bare name, yet the message has to give the full path, in the
        // separators of the platform.
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(FDir.filePath("2016-03-06_rx_data.txt")).toUtf8()),
                 run.err.constData());
        // The reason is the system's own text, so it is decoded from the local 8-bit encoding
        // before the comparison.
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(missingFileText()), run.err.constData());
    }

    // Feeds wrongArguments(), which stands further down; Qt Test pairs the two by name alone, so
    // renaming one without the other leaves the test without data.
    void wrongArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("report without a file")
            << QStringList{"--report"} << QByteArray("needs at least one FILE");
        QTest::newRow("csv without a file") << QStringList{"--csv"} << QByteArray("needs at least one FILE");
        QTest::newRow("a mistyped option")
            << QStringList{"--reprot", "2016-03-07_rx_data.txt"} << QByteArray("unknown option \"--reprot\"");
        // The file named here exists, so the size is the one thing left to refuse, and the message
        // has to quote it as typed.
        QTest::newRow("a picture size too small")
            << QStringList{"--png", "out.png", "--size", "100x100", "2016-03-07_rx_data.txt"}
            << QByteArray("--size needs WIDTHxHEIGHT from 640x480 to 8000x8000, not \"100x100\"");
        // A valid size does not stand in for a file: its two words are taken by --size, and
        // nothing is left to draw.
        QTest::newRow("a picture size without files")
            << QStringList{"--png", "out.png", "--size", "800x600"}
            << QByteArray("--png needs OUT.png and at least one FILE");
    }

    // The limits themselves are allowed, 640x480 and 8000x8000, and the rows one pixel outside
    // them are refused. An invalid QSize(), which is -1 by -1, marks the texts that must give no
    // size.
    void pictureSizes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size"); // invalid: refused
        QTest::newRow("full HD") << "1920x1080" << QSize(1920, 1080);
        QTest::newRow("capital X") << "800X600" << QSize(800, 600);
        QTest::newRow("the smallest") << "640x480" << QSize(640, 480);
        QTest::newRow("the largest") << "8000x8000" << QSize(8000, 8000);
        QTest::newRow("a pixel too narrow") << "639x480" << QSize();
        QTest::newRow("a pixel too high") << "800x8001" << QSize();
        // 99999999999 is above the largest int, 2147483647. It has to be refused as unreadable and
        // must not wrap round to a number that might fall inside the limits.
        QTest::newRow("beyond an int") << "99999999999x600" << QSize();
        QTest::newRow("negative") << "-800x600" << QSize();
        QTest::newRow("one number") << "800" << QSize();
        // Numbers are taken strictly: a leading blank is refused here, though many number readers
        // would skip it.
        QTest::newRow("blanks") << " 800x600" << QSize();
        QTest::newRow("empty") << "" << QSize();
    }
    void pictureSizes() {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        const std::optional<QSize> parsed = parsePictureSize(text);
        // Presence is compared before the value, since reading an empty optional is undefined; the
        // check below runs for accepted texts alone.
        QCOMPARE(parsed.has_value(), size.isValid());
        if (parsed)
            QCOMPARE(*parsed, size);
    }

    // Without --size the picture is 772x556. The last row has the folder before the option and the
    // size after the output name, so a picture's files may stand on either side of its options.
    void aPictureTakesItsSizeBeforeItsFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sizeGiven");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("the first size")
            << QStringList{"--png", "out.png", "a.txt", "b.txt"} << int(TCommandLine::Png) << QSize(772, 556)
            << false << QStringList{"a.txt", "b.txt"};
        QTest::newRow("a size") << QStringList{"--png", "out.png", "--size", "1600x900", "a.txt"}
                                << int(TCommandLine::Png) << QSize(1600, 900) << true << QStringList{"a.txt"};
        QTest::newRow("a calendar of a folder")
            << QStringList{"--calendar", "out.png", "logs"} << int(TCommandLine::Calendar) << QSize(772, 556)
            << false << QStringList{"logs"};
        QTest::newRow("a calendar of a size")
            << QStringList{"logs", "--calendar", "out.png", "--size", "800x600"}
            << int(TCommandLine::Calendar) << QSize(800, 600) << true << QStringList{"logs"};
    }
    void aPictureTakesItsSizeBeforeItsFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QFETCH(QSize, size);
        QFETCH(bool, sizeGiven);
        QFETCH(QStringList, files);
        const TCommandLine c = parseCommandLine(arguments);
        QCOMPARE(int(c.mode), mode);
        // pngSize holds a usable size in both cases, so sizeGiven is what tells a size that was
        // asked for from the 772x556 that stands in when none was.
        QCOMPARE(c.sizeGiven, sizeGiven);
        QCOMPARE(c.pngOut, QStringLiteral("out.png"));
        QCOMPARE(c.pngSize, size);
        QCOMPARE(c.files, files);
    }
    void wrongArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        // Through the executable: a wrong option must end there, not open a window.
        const TRun run = runExecutable(arguments, FDir.path());
        // Status 2 is a wrong command line. The empty standard output matters to scripts that
        // redirect it: a mistake must not leave text in their result file.
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains(message), run.err.constData());
    }

    // A mode option may stand anywhere among the FILEs; through the executable without a
    // display, so a window would show as a failure.
    void aModeOptionMayComeAnywhere_data() {
        // The second column is the same request in the plain order, mode first. The test compares
        // the output of both runs, so no expected text has to be written down here.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("canonical");
        const QString a = QStringLiteral("2016-03-07_rx_data.txt"), b = QStringLiteral("second_rx_data.txt");
        QTest::newRow("report after its file") << QStringList{a, "--report"} << QStringList{"--report", a};
        QTest::newRow("days between files") << QStringList{a, "--days", b} << QStringList{"--days", a, b};
        // The files keep the order they were typed in, b before a, when the mode is moved to the
        // front.
        QTest::newRow("csv after two files") << QStringList{b, a, "--csv"} << QStringList{"--csv", b, a};
        // The same mode given twice is accepted as one; two different modes are an error, as
        // modeArgumentsThatDoNotFit() checks.
        QTest::newRow("events twice") << QStringList{"--events", a, "--events"} << QStringList{"--events", a};
        // After "--" a word that starts with a dash is a file. The plain form reaches the same
        // file through "./", which hides the dash without needing "--".
        QTest::newRow("-- before a file named like an option")
            << QStringList{"--satellites", "--", "-odd_rx_data.txt"}
            << QStringList{"--satellites", "./-odd_rx_data.txt"};
        QTest::newRow("-v is --version") << QStringList{"-v"} << QStringList{"--version"};
        QTest::newRow("version after a folder") << QStringList{".", "--version"} << QStringList{"--version"};
    }
    void aModeOptionMayComeAnywhere() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, canonical);
        // The second log is the first eight lines alone, so it ends within the burst of 12:01:00
        // and differs from the first.
        TestFiles::saveLines(FDir.filePath("second_rx_data.txt"), FixtureLines.mid(0, 8));
        TestFiles::saveLines(FDir.filePath("-odd_rx_data.txt"), FixtureLines);
        const TRun want = runExecutable(canonical, FDir.path());
        // The plain order must succeed and print something first; otherwise two runs that failed
        // alike would compare equal and pass.
        QCOMPARE(want.status, 0);
        QVERIFY(!want.out.isEmpty());
        const TRun run = runExecutable(arguments, FDir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, want.out);
        QCOMPARE(run.err, want.err);
    }

    // The parser is called alone, so the names a.txt and b.txt need not exist, and the whole error
    // text is compared where wrongArguments() looks for a part of it.
    void modeArgumentsThatDoNotFit_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("two modes") << QStringList{"--report", "a.txt", "--csv"}
                                   << "--report and --csv cannot be given together";
        QTest::newRow("--png at the end")
            << QStringList{"a.txt", "--png"} << "--png needs OUT.png and at least one FILE";
        QTest::newRow("--png without a file")
            << QStringList{"--png", "out.png"} << "--png needs OUT.png and at least one FILE";
        QTest::newRow("--size without --png") << QStringList{"--report", "a.txt", "--size", "800x600"}
                                              << "--size goes with --png or --calendar";
        // The unknown option is reported although a valid mode follows it: the -x is not passed
        // over, nor taken for a file.
        QTest::newRow("an unknown option after a file")
            << QStringList{"a.txt", "-x", "--report"} << "unknown option \"-x\"";
    }
    void modeArgumentsThatDoNotFit() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const TCommandLine c = parseCommandLine(arguments);
        QCOMPARE(c.mode, TCommandLine::Error);
        QCOMPARE(c.error, error);
        // The accepted counterpart, parsed again for every row: the size may come before --png,
        // and the files on both sides of the options are gathered in order, a.txt then b.txt, with
        // out.png and 800x600 kept out of the list.
        const TCommandLine png =
            parseCommandLine({"a.txt", "--size", "800x600", "--png", "out.png", "b.txt"});
        QCOMPARE(png.mode, TCommandLine::Png);
        QCOMPARE(png.pngOut, QStringLiteral("out.png"));
        QCOMPARE(png.pngSize, QSize(800, 600));
        QCOMPARE(png.files, (QStringList{"a.txt", "b.txt"}));
    }

    // A report of no period would name 30 December 1899: said instead, status 1.
    void aReportWithoutATimeLineSaysSo_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no time line") << QStringList{"PDOP      :  3", "Fix, Mode : 3D , Fine"};
        QTest::newRow("no line at all") << QStringList{};
        // The hour "1x" cannot be read, so this log has a time line in form but no period, and
        // must end like the log without one.
        QTest::newRow("only an unreadable time line")
            << QStringList{"UTC Time  : 1x:00:00 07/03/16", "PDOP      :  3"};
    }
    void aReportWithoutATimeLineSaysSo() {
        QFETCH(QStringList, lines);
        const QString path = FDir.filePath("notime_rx_data.txt");
        TestFiles::saveLines(path, lines);
        const TRun run = runExecutable({"--report", path}, FDir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        // The end of the text is compared and not the whole, which leaves room for other messages
        // before this one.
        QVERIFY2(
            run.err.endsWith(QStringLiteral("Tessmoor: %1: no readable time line, so no period to report\n")
                                 .arg(path)
                                 .toUtf8()),
            run.err.constData());
        // The other modes print what there is.
        QCOMPARE(runExecutable({"--days", path}, FDir.path()).status, 0);
    }

    // Each CSV header in the help is the one the mode prints.
    void theHelpGivesEachHeaderAsPrinted_data() {
        QTest::addColumn<QString>("mode");
        // Modes whose output begins with a header line; --report is absent because it prints a
        // copy row without one.
        for (const char *mode : {"--csv", "--days", "--events", "--satellites"})
            QTest::newRow(mode) << QString::fromLatin1(mode);
    }
    void theHelpGivesEachHeaderAsPrinted() {
        QFETCH(QString, mode);
        const TRun run = runInProcess({mode, FDir.filePath("2016-03-07_rx_data.txt")});
        QCOMPARE(run.status, 0);
        const QByteArray header = run.out.left(run.out.indexOf('\n'));
        // Guards the search below: an empty header would be found in any text, so a mode that
        // printed nothing would pass without this.
        QVERIFY(header.count(',') >= 3);
        // Joined where the help breaks a header after a comma.
        QString help = usageText();
        // A long header is wrapped in the help after a comma and indented. Taking out the newline
        // and blanks after such a comma gives back the single line that the mode prints.
        help.replace(QRegularExpression(QStringLiteral(",\n +")), QStringLiteral(","));
        QVERIFY2(help.contains(QString::fromUtf8(header)), header.constData());
    }

    // Looks for the words a user needs and leaves the rest of the help free to change.
    void helpExplainsEveryMode() {
        const TRun run = runExecutable({"--help"}, FDir.path());
        QCOMPARE(run.status, 0);
        for (const char *word : {"--report FILE", "--csv FILE", "--png OUT.png [--size WIDTHxHEIGHT]",
                                 "--version", "DATAFOLDER", "series,utc,daycount,value"})
            QVERIFY2(run.out.contains(word), word);
        const TRun version = runExecutable({"--version"}, FDir.path());
        QCOMPARE(version.status, 0);
        QVERIFY2(version.out.startsWith("Tessmoor "), version.out.constData());
    }

    // No value from runCommandLine() means that the arguments ask for no command mode, so the
    // caller goes on to open the window; a value would be an exit status.
    void windowModeIsLeftToTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList{};
        QTest::newRow("a data folder") << QStringList{"/data/logs"};
        QTest::newRow("a folder named like an option") << QStringList{"--logs"};
    }
    void windowModeIsLeftToTheWindow() {
        QFETCH(QStringList, arguments);
        // The folder has to exist before the call: "--logs" is meant as a data folder here, while
        // the "--reprot" of wrongArguments() names nothing in the folder and is an unknown option.
        QVERIFY(QDir(FDir.path()).mkpath("--logs"));
        const QString before = QDir::currentPath();
        QDir::setCurrent(FDir.path());
        // The current folder belongs to the whole process. The guard puts it back on every way
        // out, also when a failed QVERIFY returns early, so later tests are not affected.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        // Owns the bytes that argv points into, so it must outlive the call and gets no further
        // entries once the pointers are taken. The first entry stands for the program name, as in
        // main().
        QList<QByteArray> storage{"Tessmoor"};
        for (const QString &a : arguments)
            storage.append(a.toLocal8Bit());
        QList<char *> argv;
        for (QByteArray &a : storage)
            argv.append(a.data());
        // The argument list ends in a null pointer, as C++ promises main(). The count passed on is
        // that of storage and leaves the null out.
        argv.append(nullptr);
        QVERIFY(!runCommandLine(int(storage.size()), argv.data()).has_value());
    }

    // A carriage return in the summary becomes a tab, so each line is a cell of its own, and the
    // notes follow as the last cell before CR LF. The exception is the first line that starts with
    // "Average PDOP", which is joined to the cell before it by a space.
    void copyRow_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("row");
        QTest::newRow("before any load") << "Summary"
                                         << "Notes"
                                         << "Summary\tNotes\r\n";
        QTest::newRow("without PDOP figures")
            << "Fix summary not available\rMode summary not available"
            << "N"
            << "Fix summary not available\tMode summary not available\tN\r\n";
        QTest::newRow("PDOP figures join the second field") << "F\rM\rAverage PDOP: 3.00,  x"
                                                            << "N"
                                                            << "F\tM Average PDOP: 3.00,  x\tN\r\n";
        // Of "F", "Average PDOP", "Average PDOP" the second joins the first, and the third keeps
        // its tab: replacing all of them would give one cell too few.
        QTest::newRow("only the first PDOP line is joined") << "F\rAverage PDOP\rAverage PDOP"
                                                            << "N"
                                                            << "F Average PDOP\tAverage PDOP\tN\r\n";
        QTest::newRow("the join is case-sensitive") << "F\raverage PDOP"
                                                    << "N"
                                                    << "F\taverage PDOP\tN\r\n";
    }
    void copyRow() {
        QFETCH(QString, summary);
        QFETCH(QString, notes);
        QFETCH(QString, row);
        // The namespace has to be written out, because inside this class the plain name copyRow
        // means the test slot.
        QCOMPARE(Tessmoor::copyRow(summary, notes), row);
    }
};

// Makes a main() with a QCoreApplication and no GUI, so the tests need no display. The moc file is
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReportCommand)
#include "tst_ReportCommand.moc"
