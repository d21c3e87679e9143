// The texts that say what the monitor is doing, without a window: the status line for each
// state of the link, the time since, the rule for old data, the logging line and the
// headless report, and the tooltips of the icon and the bars.
#include "DayCount.h"
#include "DisplayHints.h"
#include "FixState.h"
#include "LinkStatus.h"
#include "LogFolderChoice.h"
#include "LoggingLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Cardwyn;

// Lets a test table hold the status struct: addColumn and QFETCH need the type known to Qt's
// meta-type system. The macro has to stand at global scope, hence the full name.
Q_DECLARE_METATYPE(Cardwyn::TLinkStatus)

namespace {
// A day count on one fixed day, in UTC, so that the clock times in the expected texts do not
// depend on the time zone of the machine.
double at(int h, int m, int s) {
    return DayCount::fromDateTime(QDateTime(QDate(2016, 3, 7), QTime(h, m, s), Qt::UTC));
}

// A link status on a fixed port. oldData is set here whatever the state; the test of stale data
// overwrites it with the value of its row.
TLinkStatus status(TLinkState state, double since, int retry = 0, const QString &reason = QString()) {
    TLinkStatus s;
    s.state = state;
    s.port = QStringLiteral("/dev/ttyUSB0");
    s.since = since;
    s.retry = retry;
    s.reason = reason;
    s.oldData = true;
    return s;
}

// The facts of a log in good order: what is not set here keeps its default. Each call gives a
// fresh copy, so a test can change single fields without touching another test. The 12 unsaved
// lines are part of the normal case and must not raise a warning by themselves.
TLoggingFacts facts() {
    TLoggingFacts f;
    f.port = QStringLiteral("/dev/ttyUSB0");
    f.logPath = QStringLiteral("/var/lib/gps/2016-03-07_rx_data.txt");
    f.lastWrite = at(10, 23, 0);
    f.linesToday = 3456;
    f.unsaved = 12;
    return f;
}
} // namespace

// Checks free functions that turn plain values into text. The current time is passed in, never
// read from the clock, so the results repeat exactly. QTest calls a slot ending in _data first and
// then runs the slot of the same name once per row; the column names and types there must match
// the QFETCH lines, or the test aborts.
class TestStatusTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusSaysWhatTheLinkDoesAndForHowLong_data();
    void statusSaysWhatTheLinkDoesAndForHowLong();
    void elapsedTimeIsRoundedDownToItsLargestUnits_data();
    void elapsedTimeIsRoundedDownToItsLargestUnits();
    void theRetryReasonLeavesOutWhatGrows();
    void oldDataIsStaleWhileNoLinesArrive_data();
    void oldDataIsStaleWhileNoLinesArrive();
    void loggingLineNamesPortFileLastWriteAndLines();
    void loggingLineIsLoudWhenNothingReachesTheDisk_data();
    void loggingLineIsLoudWhenNothingReachesTheDisk();
    void loggingLineSaysWhereAnEarlierFileWent();
    void aWorkingFolderThatCannotBeWrittenSendsTheLogsToDocuments_data();
    void aWorkingFolderThatCannotBeWrittenSendsTheLogsToDocuments();
    void loggingTooltipCountsWhatThisRunDidWithTheDayLogs_data();
    void loggingTooltipCountsWhatThisRunDidWithTheDayLogs();
    void tooltipsExplainTheIconAndTheBars();
};

// One row per state, with the status line expected at 10:30:30. An empty text means that the state
// has nothing to report.
void TestStatusTexts::statusSaysWhatTheLinkDoesAndForHowLong_data() {
    QTest::addColumn<TLinkStatus>("status");
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("text");
    const double now = at(10, 30, 30);
    QTest::newRow("receiving") << status(TLinkState::Receiving, at(10, 30, 29)) << now << QString();
    QTest::newRow("not started") << status(TLinkState::Idle, 0) << now << QString();
    // From 10:23:19 to 10:30:30 is 7 min 11 s; the seconds are dropped.
    QTest::newRow("silent") << status(TLinkState::Silent, at(10, 23, 19), 15) << now
                            << "Silent for 7 min (since 10:23:19 UTC), retry 15";
    // Both times are fractions of a day in floating point, so their difference may fall a hair
    // short of 2 s and still has to read as 2 s.
    QTest::newRow("silent, seconds") << status(TLinkState::Silent, at(10, 30, 28), 1) << now
                                     << "Silent for 2 s (since 10:30:28 UTC), retry 1";
    // 150 s read as 2 min. The retry count of 4 does not appear in this text, unlike in the silent
    // one.
    QTest::newRow("port lost") << status(TLinkState::PortLost, at(10, 28, 0), 4, "No such file or directory")
                               << now << "Port /dev/ttyUSB0 lost for 2 min: No such file or directory";
    // Retry 0 means that no retry has been made yet, so the bracket with the count is left out.
    QTest::newRow("waiting, first try") << status(TLinkState::Waiting, now, 0, "No such file or directory")
                                        << now << "Waiting for /dev/ttyUSB0: No such file or directory";
    QTest::newRow("waiting") << status(TLinkState::Waiting, at(10, 0, 0), 3, "No such file or directory")
                             << now << "Waiting for /dev/ttyUSB0 (retry 3): No such file or directory";
    // Gives the time of day rather than a duration, so the text stays the same while the state
    // lasts.
    QTest::newRow("nothing received")
        << status(TLinkState::NothingReceived, at(9, 5, 7), 2) << now
        << "Nothing received from /dev/ttyUSB0 since 09:05:07: check the baud rate, cable and device";
    QTest::newRow("opened") << status(TLinkState::Awaiting, at(10, 30, 29)) << now
                            << "Opened /dev/ttyUSB0 at 10:30:29 UTC, waiting for the first line";
    // The retry count and the reason are filled in to show that neither gets into the text of a
    // stopped link.
    QTest::newRow("stopped") << status(TLinkState::Stopped, at(10, 0, 0), 7, "x") << now << "Stopped";
}

void TestStatusTexts::statusSaysWhatTheLinkDoesAndForHowLong() {
    QFETCH(TLinkStatus, status);
    QFETCH(double, now);
    QFETCH(QString, text);
    QCOMPARE(linkStatusText(status, now), text);
}

// Under an hour one unit is shown, from an hour on two, and whatever is left over is cut off, not
// rounded.
void TestStatusTexts::elapsedTimeIsRoundedDownToItsLargestUnits_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "0 s";
    QTest::newRow("59 s") << 59 << "59 s";
    QTest::newRow("a minute") << 60 << "1 min";
    // Rounding to the nearest minute would give 60 min here.
    QTest::newRow("just under an hour") << 3599 << "59 min";
    QTest::newRow("an hour and five") << 3900 << "1 h 5 min";
    // The 59 minutes are the third unit and are dropped; rounding up would make it 5 h.
    QTest::newRow("a day and four hours") << 86400 + 4 * 3600 + 59 * 60 << "1 d 4 h";
    // A start later than now, as after the clock was set back, counts as no time passed.
    QTest::newRow("clock set back") << -30 << "0 s";
}

void TestStatusTexts::elapsedTimeIsRoundedDownToItsLargestUnits() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    const double from = at(10, 0, 0);
    // Times are counted in days, so the seconds become a fraction: 60 s is about 0.0007. Adding
    // that to a large day count loses some of the last digits, and elapsedText has to absorb this,
    // or 59 s could read as 58 s.
    QCOMPARE(elapsedText(from, from + seconds / DayCount::SecondsPerDay), text);
}

// linkProblemText takes no current time and shows neither the duration nor the retry count, so its
// text does not change from one retry to the next.
void TestStatusTexts::theRetryReasonLeavesOutWhatGrows() {
    // For this same status the status line says "Silent for 7 min" and "retry 15", and both of
    // these would grow.
    QCOMPARE(linkProblemText(status(TLinkState::Silent, at(10, 23, 19), 15)),
             QStringLiteral("Receiver silent since 10:23:19 UTC"));
    QCOMPARE(linkProblemText(status(TLinkState::PortLost, at(10, 0, 0), 2, "Permission denied")),
             QStringLiteral("Port /dev/ttyUSB0 lost: Permission denied"));
    QCOMPARE(linkProblemText(status(TLinkState::Waiting, at(10, 0, 0), 2, "No such file or directory")),
             QStringLiteral("Port /dev/ttyUSB0 cannot be opened: No such file or directory"));
    // The status line for this state holds nothing that grows, so the two functions must agree,
    // whatever time is passed as now.
    QCOMPARE(linkProblemText(status(TLinkState::NothingReceived, at(9, 5, 7), 2)),
             linkStatusText(status(TLinkState::NothingReceived, at(9, 5, 7), 2), at(12, 0, 0)));
    // An empty text stands for no problem.
    QVERIFY(linkProblemText(status(TLinkState::Receiving, at(10, 0, 0))).isEmpty());
}

// quiet follows from the state alone, while stale may also depend on whether older data is on
// show. The state travels as an int, so the enum needs no meta-type declaration of its own.
void TestStatusTexts::oldDataIsStaleWhileNoLinesArrive_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("oldData");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("stale");
    QTest::newRow("receiving") << int(TLinkState::Receiving) << true << false << false;
    QTest::newRow("not started") << int(TLinkState::Idle) << false << false << false;
    QTest::newRow("first open") << int(TLinkState::Awaiting) << false << false << false;
    // Together with the row above: while the first line is awaited, oldData alone decides whether
    // the data is stale.
    QTest::newRow("reopened after a loss") << int(TLinkState::Awaiting) << true << false << true;
    QTest::newRow("silent") << int(TLinkState::Silent) << true << true << true;
    QTest::newRow("lost") << int(TLinkState::PortLost) << true << true << true;
    // Stale even without old data, as is the next row: in these states the flag is not what
    // decides.
    QTest::newRow("waiting") << int(TLinkState::Waiting) << false << true << true;
    QTest::newRow("nothing received") << int(TLinkState::NothingReceived) << false << true << true;
    // Stopped is stale but not quiet, so neither function can stand in for the other.
    QTest::newRow("stopped") << int(TLinkState::Stopped) << true << false << true;
}

void TestStatusTexts::oldDataIsStaleWhileNoLinesArrive() {
    QFETCH(int, state);
    QFETCH(bool, oldData);
    QFETCH(bool, quiet);
    QFETCH(bool, stale);
    TLinkStatus s = status(TLinkState(state), at(10, 0, 0));
    // Replaces the true that the helper has set; without this the rows with false would test the
    // wrong case.
    s.oldData = oldData;
    QCOMPARE(linkQuiet(s.state), quiet);
    QCOMPARE(linkStale(s), stale);
}

// The line shows the bare file name, and the full path is left to the tooltip and the headless
// report. A change to one of the three must keep this split.
void TestStatusTexts::loggingLineNamesPortFileLastWriteAndLines() {
    const TLoggingLine line = loggingLine(facts());
    QCOMPARE(line.text,
             QStringLiteral("Logging /dev/ttyUSB0 to 2016-03-07_rx_data.txt: last write 10:23:00 UTC, "
                            "3456 lines today"));
    // 12 lines are still unsaved here, which is normal between two writes.
    QVERIFY(!line.warning);
    QVERIFY2(line.toolTip.contains(QStringLiteral("Day log: /var/lib/gps/2016-03-07_rx_data.txt")),
             qPrintable(line.toolTip));
    // The headless report gives the full path.
    QCOMPARE(
        loggingReport(facts()),
        QStringLiteral("Logging /dev/ttyUSB0 to /var/lib/gps/2016-03-07_rx_data.txt: last write 10:23:00 "
                       "UTC, 3456 lines today"));
    TLoggingFacts first = facts();
    // A last write of 0 means that nothing has been written yet; it must not be shown as a time.
    // The count of 1 checks the singular "line" as well.
    first.lastWrite = 0;
    first.linesToday = 1;
    QCOMPARE(loggingLine(first).text,
             QStringLiteral("Logging /dev/ttyUSB0 to 2016-03-07_rx_data.txt: no write yet, 1 line today"));
    // Lines cut on the way in, and lines never written, are counted where a person looks.
    TLoggingFacts lost = facts();
    // The two losses are counted in different places: cut lines in the facts themselves, lines
    // never written in the day log counters.
    lost.linesCut = 2;
    lost.dayLog.linesDropped = 7;
    const TLoggingLine line2 = loggingLine(lost);
    // The 2 cut lines show in the text, but the 7 lines never written do not; those are looked for
    // in the tooltip below.
    QCOMPARE(line2.text,
             QStringLiteral("Logging /dev/ttyUSB0 to 2016-03-07_rx_data.txt: last write 10:23:00 UTC, "
                            "3456 lines today, 2 lines cut"));
    // The comma belongs to the pattern: it ends the number, so that 2 cannot match the start of
    // 20.
    QVERIFY2(line2.toolTip.contains(QStringLiteral("Lines cut: 2,")), qPrintable(line2.toolTip));
    QVERIFY2(line2.toolTip.contains(QStringLiteral("Lines never written: 7,")), qPrintable(line2.toolTip));
}

// Three causes, each with its own text after "NOT LOGGING:". The port and the numbers 12 and 3456
// come from facts().
void TestStatusTexts::loggingLineIsLoudWhenNothingReachesTheDisk_data() {
    QTest::addColumn<bool>("logging");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("lockedBy");
    QTest::addColumn<QString>("text");
    QTest::newRow("log to disk off") << false << QString() << QString()
                                     << "NOT LOGGING: \"Log to disk\" is off (/dev/ttyUSB0; 12 of 3456 lines "
                                        "today not on disk)";
    // The failure text is passed on unchanged after the count of lines kept.
    QTest::newRow("write failing")
        << true << "Cannot create file \"/var/lib/gps/x\". Permission denied" << QString()
        << "NOT LOGGING: the write failed, 12 lines kept for the next minute mark: "
           "Cannot create file \"/var/lib/gps/x\". Permission denied";
    const QString held =
        QStringLiteral("The day logs in /var/lib/gps are written by another monitor, process 42 "
                       "(Cardwyn); this one does not write there.");
    // failure and lockedBy hold the same sentence. With lockedBy set, the sentence appears once
    // and the words about a failed write and kept lines are left out.
    QTest::newRow("another monitor holds the folder")
        << true << held << held << QStringLiteral("NOT LOGGING: ") + held;
}

void TestStatusTexts::loggingLineIsLoudWhenNothingReachesTheDisk() {
    QFETCH(bool, logging);
    QFETCH(QString, failure);
    QFETCH(QString, lockedBy);
    QFETCH(QString, text);
    TLoggingFacts f = facts();
    f.logging = logging;
    f.failure = failure;
    f.lockedBy = lockedBy;
    const TLoggingLine line = loggingLine(f);
    QCOMPARE(line.text, text);
    QVERIFY(line.warning);
    // The report may go on after the text of the line, so only its start is compared. The full
    // path has to be in it for every cause, although the text for logging switched off does not
    // name it.
    QVERIFY(loggingReport(f).startsWith(text));
    QVERIFY(loggingReport(f).contains(f.logPath));
}

void TestStatusTexts::loggingLineSaysWhereAnEarlierFileWent() {
    TLoggingFacts f = facts();
    f.movedAside = QStringLiteral("earlier file moved to 2016-03-07_rx_data.txt.unreadable-1");
    const TLoggingLine line = loggingLine(f);
    // The note goes in brackets at the very end and raises no warning: an earlier file was moved,
    // but writing goes on.
    QVERIFY2(
        line.text.endsWith(QStringLiteral("(earlier file moved to 2016-03-07_rx_data.txt.unreadable-1)")),
        qPrintable(line.text));
    QVERIFY(!line.warning);
    QVERIFY(line.toolTip.contains(f.movedAside));
}

// The working folder is one of three names: "work" is a real folder, "a-file" a plain file, and
// "gone" is never made.
void TestStatusTexts::aWorkingFolderThatCannotBeWrittenSendsTheLogsToDocuments_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("working"); // under the temporary folder
    QTest::addColumn<bool>("documentsKnown");
    QTest::addColumn<bool>("toDocuments");
    QTest::newRow("a writable working folder") << ""
                                               << "work" << true << false;
    // Root may write anywhere: a file standing where the folder would be cannot be written into.
    QTest::newRow("a working folder that cannot be written") << ""
                                                             << "a-file" << true << true;
    QTest::newRow("a missing working folder") << ""
                                              << "gone" << true << true;
    // A named folder comes back as given, even though the working folder could not be written.
    QTest::newRow("--log-dir wins") << "named"
                                    << "a-file" << true << false;
    // With nowhere to fall back to, the answer is the empty name and no note, the same as for a
    // writable working folder.
    QTest::newRow("no Documents folder known") << ""
                                               << "a-file" << false << false;
}

void TestStatusTexts::aWorkingFolderThatCannotBeWrittenSendsTheLogsToDocuments() {
    QFETCH(QString, named);
    QFETCH(QString, working);
    QFETCH(bool, documentsKnown);
    QFETCH(bool, toDocuments);
    // A new folder for each row, so that a Documents folder made in one row cannot be seen by the
    // next. The destructor removes it with its content.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work")));
    QFile file(dir.filePath(QStringLiteral("a-file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Only the path is built. Documents itself does not exist yet, so chooseLogFolder has to make
    // it along with the folder inside it.
    const QString documents = documentsKnown ? dir.filePath(QStringLiteral("Documents")) : QString();
    const QString workingPath = dir.filePath(working);

    const TLogFolderChoice choice = chooseLogFolder(named, workingPath, documents);
    const QString expectedFolder = QDir(documents).filePath(QStringLiteral("Cardwyn"));
    // Outside the Documents case the folder equals the name asked for; an empty one means that no
    // other folder was chosen.
    QCOMPARE(choice.folder, toDocuments ? expectedFolder : named);
    QCOMPARE(QFileInfo(expectedFolder).isDir(), toDocuments); // made at once, and only then
    // Asks the probe directly too: a plain file and a missing folder both count as not writable.
    // As this runs after the choice, it also shows that "gone" was not created by it.
    QCOMPARE(folderIsWritable(workingPath), working == u"work");
    QVERIFY(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).contains(QStringLiteral("a-file")));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("work")))
                 .entryList(QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList()); // the probe leaves nothing behind
    if (!toDocuments) {
        QCOMPARE(choice.note, QString());
        return;
    }
    // Both paths go into one arg call, which replaces the markers in a single pass; a percent sign
    // in the first path is then not taken for a marker.
    QCOMPARE(choice.note,
             QStringLiteral("in %1: %2 cannot be written")
                 .arg(QDir::toNativeSeparators(expectedFolder), QDir::toNativeSeparators(workingPath)));
    // Said on the logging line, which names the file only.
    TLoggingFacts f = facts();
    // The note from the choice is handed on as it is, and loggingLine puts the brackets around it.
    f.folderNote = choice.note;
    const TLoggingLine line = loggingLine(f);
    QVERIFY2(line.text.endsWith(QStringLiteral(" (") + choice.note + QLatin1Char(')')),
             qPrintable(line.text));
    QVERIFY(!line.warning);
}

// Each row raises one counter and names the whole tooltip line expected. The other counters keep
// the values set in the test, which is why "1 byte" and "1 whole rewrite" turn up in the first
// row.
void TestStatusTexts::loggingTooltipCountsWhatThisRunDidWithTheDayLogs_data() {
    QTest::addColumn<int>("field"); // into the counters below
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("says");
    QTest::newRow("appends") << 1 << qint64(12)
                             << "Written this run: 1 byte in 12 appends and 1 whole rewrite";
    QTest::newRow("bytes") << 0 << qint64(5000)
                           << "Written this run: 5000 bytes in 1 append and 1 whole rewrite";
    QTest::newRow("changed outside") << 3 << qint64(2)
                                     << "Rewritten whole because the file on disk was not as last written "
                                        "(changed by another program): 2";
    QTest::newRow("failures") << 4 << qint64(3)
                              << "Writes that failed this run: 3; their lines were kept for the next write";
    QTest::newRow("moved aside") << 5 << qint64(1) << "Day logs moved aside instead of continued: 1";
    QTest::newRow("loaded") << 6 << qint64(4321) << "Lines continued from day logs on disk: 4321";
    // The file count of 1 is set in the test itself; the row changes just the number of lines.
    QTest::newRow("rescued") << 8 << qint64(17) << "Lines rescued: 17 in 1 rescue file";
}

void TestStatusTexts::loggingTooltipCountsWhatThisRunDidWithTheDayLogs() {
    QFETCH(int, field);
    QFETCH(qint64, value);
    QFETCH(QString, says);
    // A run that has written one append and one rewrite of 1 byte, and one rescue file.
    TLoggingFacts f = facts();
    // Pointers to members, so that a row can pick a counter by number. The order here is what the
    // field column refers to: 0 is bytesWritten, 8 is linesRescued. A counter put in the middle
    // shifts the rows after it.
    qint64 TDayLogStats::*const counters[] = {
        &TDayLogStats::bytesWritten,   &TDayLogStats::appends,       &TDayLogStats::rewrites,
        &TDayLogStats::changedOutside, &TDayLogStats::writeFailures, &TDayLogStats::movedAside,
        &TDayLogStats::linesLoaded,    &TDayLogStats::linesDropped,  &TDayLogStats::linesRescued};
    f.dayLog.bytesWritten = 1;
    f.dayLog.appends = 1;
    f.dayLog.rewrites = 1;
    f.dayLog.rescueFiles = 1;
    // Has to come after the base values, or they would overwrite the value of the row for the
    // first counters.
    f.dayLog.*counters[field] = value;
    const QStringList tip = loggingLine(f).toolTip.split(u'\n');
    // contains on a string list compares whole entries, so the complete line must match, with its
    // plurals and nothing after it.
    QVERIFY2(tip.contains(says), qPrintable(tip.join(u'\n')));
    // Nothing of it while the counts are 0: a fresh run says only what it has.
    const QString fresh = loggingLine(facts()).toolTip;
    for (const char *word : {"Written this run", "Rewritten whole", "failed this run", "moved aside",
                             "continued from", "rescued"})
        QVERIFY2(!fresh.contains(QLatin1String(word)), qPrintable(fresh));
}

// The icon tooltip explains all the colours whichever icon is shown, and ends with a line on the
// current one.
void TestStatusTexts::tooltipsExplainTheIconAndTheBars() {
    const QString green = iconToolTip(QStringLiteral("GREENLED"));
    for (const char *word :
         {"red: no fix", "pale yellow", "pale green: coarse lock", "bright green", "grey", "crossed out"})
        QVERIFY2(green.contains(QLatin1String(word)), word);
    QVERIFY(green.endsWith(QStringLiteral("Now: fine or control lock")));
    // The suffix on the icon name carries the state of the log, so one name yields both the fix
    // and the note about the lines not written.
    QVERIFY(iconToolTip(QStringLiteral("REDLED") + QLatin1String(NotWritingIconSuffix))
                .endsWith(QStringLiteral("Now: no fix; the lines are NOT being written to the day log")));
    const QString bar = barToolTip(QStringLiteral("05"), 7);
    // The line break ends the first line, so a level of 70 would not pass for 7.
    QVERIFY2(bar.startsWith(QStringLiteral("PRN 05: level 7\n")), qPrintable(bar));
    QVERIFY(bar.contains(QStringLiteral("3 pixels per level")));
    // "--" marks a slot without a satellite, and no PRN is named for it.
    QVERIFY(barToolTip(QStringLiteral("--"), 0).startsWith(QStringLiteral("No satellite")));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStatusTexts)
#include "tst_StatusTexts.moc"
