// The day log in a temporary working folder with the clock set by the test: continuation,
// minute marks, the write at close, the day change, unreadable files and failing writes.
#include "DayBytes.h"
#include "DayCount.h"
#include "DayLog.h"
#include "Errors.h"
#include "SealRecord.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "TextFiles.h"
#include "TextReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#endif

using namespace Cardwyn;

// Refusals made with POSIX permission bits, and full or read-only file systems made with mount:
// Windows has neither (a read-only attribute does not bind a folder, and there is no tmpfs).
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS() QSKIP("needs POSIX permission bits or a mount")
#else
// An expression rather than an empty expansion, so the semicolon after the macro still ends a real
// statement. On Windows the macro becomes QSKIP, which returns from the test function, so nothing
// after it runs.
#define SKIP_ON_WINDOWS() (void)0
#endif

namespace {

// QVERIFY returns from the function it stands in, which here is this helper. A failed write marks
// the test as failed, but the calling test carries on with its next line.
void putFile(const QString &path, const QByteArray &bytes) {
    QVERIFY(writeFile(path, bytes));
}

QByteArray crlf(const QStringList &lines) {
    return TestFiles::encodeLines(lines);
}

#ifndef Q_OS_WIN
// A small tmpfs over `dir` for one test (a full or read-only disk), unmounted at its end.
struct TSmallDisk {
    QString dir;
    QString error; // why it could not be mounted; empty once it is
    TSmallDisk(const QString &folder, const char *options) : dir(folder) {
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options) != 0)
            error = qt_error_string(errno);
    }
    ~TSmallDisk() {
        if (error.isEmpty())
            ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;
};
#endif
} // namespace

class TestDayLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startContinuesTodaysFileAtTheNextMinuteMark();
    void immediateCloseWritesAnEmptyFile();
    void noWriteWhileUncheckedThenTheCatchUpWriteHoldsEverything();
    void closeWithLoggingOffWritesNothing();
    void aDayChangeWithLoggingOffCountsTheLinesLetGo();
    void linesAreWrittenByteForByte();
    void byteOrderMarkedLogIsContinuedOrMovedAside_data();
    void byteOrderMarkedLogIsContinuedOrMovedAside();
    void closingTwiceWritesOnce();
    void dayChangeWritesTheOldDaysLinesToTheOldFile();
    void dayChangeWithLoggingOffStartsAfreshAsBefore();
    void dayChangeWhoseOldWriteFailsKeepsTheLinesPending();
    void dayChangeToAnExistingFileContinuesIt();
    void clockSetBackToAPendingDayContinuesThoseLines();
    void unreadableFileIsMovedAsideBeforeTheFirstWrite();
    void unreadableFileReadableLaterIsPrepended();
    void movingAsideNeverOverwritesAnEarlierBackup();
    void failedMinuteMarkKeepsTheListAndSucceedsAtTheNextMark();
    void failedCloseThrowsWithTheFullPathAndClosingAgainRetries();
    void defaultFolderIsTheCurrentWorkingFolder();

    void onlyTheTimeLineOfSecondZeroWrites_data();
    void onlyTheTimeLineOfSecondZeroWrites();
    void minuteMarksAppendOnlyTheNewLines();
    void onlyTheLinesNotOnDiskStayInMemory();
    void fileChangedByAnotherProgramIsRewrittenWhole_data();
    void fileChangedByAnotherProgramIsRewrittenWhole();
    void receivedBytesRoundTripExactly();
    void continuedLogIsLoadedExactly_data();
    void continuedLogIsLoadedExactly();
    void logThatCannotBeContinuedIsMovedAside_data();
    void logThatCannotBeContinuedIsMovedAside();
    void aDayLogThatIsNoFileIsNeverOpenedButMovedAside();
    void failedWriteLeavesTheFileWholeAndIsReported_data();
    void failedWriteLeavesTheFileWholeAndIsReported();
    void fullFileSystemLeavesTheFileWholeAndIsReported_data();
    void fullFileSystemLeavesTheFileWholeAndIsReported();
    void theScratchCopyGivesWayToTheDayLogOnAFullDisk();
    void aLoadedDayLogKeepsItsOrderWhenItsCopyFitsOnlyInPart();
    void readOnlyFileSystemWithNothingNewIsNoFailure();
    void rescueFileHoldsEveryLineNotOnDisk();
    void rescueGoesToAFolderThatOutlivesTheProcessWhenTheLogFolderRefuses();
    void rescueThatCannotBeWrittenThrows();

private:
    // Moves the clock only. The log learns of a new day when it next asks for the time, so tests
    // that cross midnight call checkDay() afterwards. UTC keeps the dates independent of the time
    // zone of the machine.
    void setNow(const QDate &date, const QTime &time) { FNow = QDateTime(date, time, Qt::UTC); }
    QString path(const QString &name) const { return FFolder + QLatin1Char('/') + name; }
    // Follows FNow, so the same call names another file once the clock has passed midnight. Tests
    // that change the day mostly spell the file names out for that reason. With the clock of
    // init() it gives "2016-03-07_rx_data.txt".
    QString today() const { return DayCount::dayLogName(DayCount::fromDateTime(FNow)); }

    // Held by pointer so that init() can make a new folder for each run and cleanup() can delete
    // it at a fixed moment, after the permissions are restored.
    std::unique_ptr<QTemporaryDir> FTemp;
    // A subfolder of FTemp, not FTemp itself: tests take away write permission here while still
    // creating sibling folders such as "/small" or "/data" next to it.
    QString FFolder;
    QDateTime FNow;
};

void TestDayLog::init() {
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    FFolder = FTemp->path() + QStringLiteral("/logs");
    QVERIFY(QDir().mkdir(FFolder));
#ifndef Q_OS_WIN
    // Open to every user, so that steps run as "nobody" can reach the folder.
    QVERIFY(::chmod(QFile::encodeName(FTemp->path()).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
#endif
    // Midday is far from midnight, so no day change happens unless a test moves the clock itself.
    setNow(QDate(2016, 3, 7), QTime(12, 0, 30));
    // The lambda captures this object and reads FNow at each call, so a later setNow() takes
    // effect without setting the source again.
    Clock::setSource([this] { return FNow; });
}

// Runs after a failed test too. The write limit, the sync failure and the clock source are static
// settings, so one left behind would make the following tests fail for no reason of their own.
void TestDayLog::cleanup() {
    // -1 means no limit; 0 would let no byte through.
    TextFile::setWriteLimit(-1);
    TextFile::setSyncFails(false);
    Clock::setSource({});
#ifndef Q_OS_WIN
    ::chmod(QFile::encodeName(FFolder).constData(), 0777);
#endif
    // Deletes the folder with all its files. The mode is set back to 0777 first because a test
    // that stopped early can leave the folder at 0555, and an ordinary user cannot delete entries
    // from such a folder.
    FTemp.reset();
}

void TestDayLog::startContinuesTodaysFileAtTheNextMinuteMark() {
    putFile(path("2016-03-07_rx_data.txt"), "A\r\nB\r\n");
    TDayLog log(FFolder);
    log.open();
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    // The day number goes up by one per calendar day: the day change test expects 42437 for 8
    // March.
    QCOMPARE(log.logDay(), 42436);
    QCOMPARE(log.lines().toStringList(), QStringList({"A", "B"}));

    // Only the second line contains ":00 " (the seconds, then a space), so only it triggers a
    // write. That one write has to bring the first line along as well.
    const QStringList received{"Position  : x", "UTC Time  : 12:01:00 07.03.16"};
    for (const QString &line : received) {
        log.append(line);
        // The line is appended before its mark is checked. In the other order the write would
        // happen without the time line that caused it, and that line would wait for the next
        // minute. The second argument says whether logging is on.
        log.minuteMark(line, true);
    }
    QCOMPARE(fileBytes(path(log.logFileName())), crlf(QStringList({"A", "B"}) + received));
    QVERIFY(!log.failing());
}

void TestDayLog::immediateCloseWritesAnEmptyFile() {
    TDayLog log(FFolder);
    log.open();
    // Opening must not create the file. Closing with logging on does create it, even with no line
    // to write, so a day without data leaves a file of zero bytes.
    QVERIFY(!QFile::exists(path(today())));
    log.close(true);
    QVERIFY(QFile::exists(path(today())));
    QCOMPARE(fileBytes(path(today())), QByteArray());
}

void TestDayLog::noWriteWhileUncheckedThenTheCatchUpWriteHoldsEverything() {
    TDayLog log(FFolder);
    log.open();
    QStringList all;
    // Ten minutes of two lines each, all with logging off: 20 lines pile up in memory although ten
    // of them carry a minute mark.
    for (int minute = 1; minute <= 10; ++minute) {
        const QString line =
            QStringLiteral("UTC Time  : 12:%1:00 07.03.16").arg(minute, 2, 10, QLatin1Char('0'));
        all << QStringLiteral("PDOP      :  2") << line;
        // The two newest entries of the list are the PDOP line at size() - 2 and the time line at
        // the end; both go through the same pair of calls as a received line.
        log.append(all[all.size() - 2]);
        log.minuteMark(all[all.size() - 2], false);
        log.append(line);
        log.minuteMark(line, false);
    }
    QVERIFY(!QFile::exists(path(today())));

    const QString mark = QStringLiteral("UTC Time  : 12:11:00 07.03.16");
    log.append(mark);
    log.minuteMark(mark, true);
    // The << changes `all` itself, so from here on it holds 21 lines: the 20 held back and this
    // mark. The later comparison with crlf(all) relies on that.
    QCOMPARE(fileBytes(path(today())), crlf(all << mark));

    // A line without ":00 " writes nothing, logging on or off.
    log.append(QStringLiteral("UTC Time  : 12:11:05 07.03.16"));
    log.minuteMark(QStringLiteral("UTC Time  : 12:11:05 07.03.16"), true);
    QCOMPARE(fileBytes(path(today())), crlf(all));
}

void TestDayLog::closeWithLoggingOffWritesNothing() {
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("UTC Time  : 12:00:31 07.03.16"));
    log.close(false);
    QVERIFY(!QFile::exists(path(today())));
    // Closing with logging off empties the list instead of keeping it for a later close. The
    // dropped count is then the only trace of the line.
    QCOMPARE(log.lines().count(), 0);
    // Let go unwritten, and counted for the logging line.
    QCOMPARE(log.stats().linesDropped, 1);
}

void TestDayLog::aDayChangeWithLoggingOffCountsTheLinesLetGo() {
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("UTC Time  : 23:59:58 07.03.16"));
    log.append(QStringLiteral("UTC Time  : 23:59:59 07.03.16"));
    // The clock still shows the day the log was opened for, so this check must neither drop nor
    // count anything.
    log.checkDay(false);
    QCOMPARE(log.stats().linesDropped, 0);
    FNow = FNow.addDays(1);
    log.append(QStringLiteral("UTC Time  : 00:00:00 08.03.16"));
    log.checkDay(false);
    // Three, not two: the 00:00:00 line was appended before checkDay() noticed the new day, so it
    // belongs to the old day and is let go with the two lines from before midnight.
    QCOMPARE(log.stats().linesDropped, 3);
    QCOMPARE(log.lines().count(), 0);
}

void TestDayLog::linesAreWrittenByteForByte() {
    TDayLog log(FFolder);
    log.open();
    // Each entry is a case that a text-mode writer would alter: an empty line must still give its
    // own CR LF, a lone CR or LF must not be expanded, characters up to 0xFF must become one byte
    // each, and "x\r" must end as "x\r\r\n".
    const QStringList received{QString(), QStringLiteral("lone\rCR"), QStringLiteral("lone\nLF"),
                               QStringLiteral("high \xE9\xFF bytes"), QStringLiteral("x\r")};
    for (const QString &line : received)
        log.append(line);
    log.close(true);
    QCOMPARE(fileBytes(path(today())),
             QByteArray("\r\nlone\rCR\r\nlone\nLF\r\nhigh \xE9\xFF bytes\r\nx\r\r\n"));

    // Loaded again, a lone CR or LF breaks the line, as any reader splits it.
    TDayLog again(FFolder);
    again.open();
    // Five lines went out and eight come back. "lone\rCR" and "lone\nLF" each split in two, and in
    // "x\r\r\n" the first CR ends "x" while the CR LF after it ends one more, empty line.
    QCOMPARE(again.lines().toStringList(),
             QStringList({"", "lone", "CR", "lone", "LF", QStringLiteral("high \xE9\xFF bytes"), "x", ""}));
}

void TestDayLog::byteOrderMarkedLogIsContinuedOrMovedAside_data() {
    QTest::addColumn<QByteArray>("earlier");
    // The earlier lines in the ANSI code page when every character has a place there;
    // empty when the file must be moved aside.
    QTest::addColumn<QByteArray>("continued");
    QTest::newRow("UTF-8, Latin-1 text") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                       "e\r\nlast without terminator")
                                         << QByteArray("Gr\xFC\xDF"
                                                       "e\r\nlast without terminator\r\n");
    QTest::newRow("UTF-16 LE, a mark inside") << QByteArray("\xFF\xFE"
                                                            "A\0\r\0\n\0\xFF\xFE",
                                                            10)
                                              << QByteArray();
    QTest::newRow("UTF-16 BE, Latin-1 text") << QByteArray("\xFE\xFF"
                                                           "\0A\0\r\0\n\0\xE9",
                                                           10)
                                             << QByteArray("A\r\n\xE9\r\n");
    // Line noise that looks like a mark, before 8-bit lines: continued byte for byte.
    QTest::newRow("FF FE noise before 8-bit lines")
        << QByteArray("\xFF\xFEUTC Time  : 12:00:59 07.03.16\r\nPDOP      :  3\r\n")
        << QByteArray("\xFF\xFEUTC Time  : 12:00:59 07.03.16\r\nPDOP      :  3\r\n");
    QTest::newRow("FE FF noise before 8-bit lines, last without terminator")
        << QByteArray("\xFE\xFFUTC Time  : 12:00:59 07.03.16\r\nPDOP      :  3")
        << QByteArray("\xFE\xFFUTC Time  : 12:00:59 07.03.16\r\nPDOP      :  3\r\n");
#ifndef Q_OS_WIN
    // Not in Latin-1; in Windows' western code page 1252 it is, and is continued there.
    QTest::newRow("UTF-8, a euro sign")
        << QByteArray("\xEF\xBB\xBFPosition  : 5 \xE2\x82\xAC\r\n") << QByteArray();
#endif
    QTest::newRow("UTF-8, a snowman (in no ANSI code page)")
        << QByteArray("\xEF\xBB\xBFPosition  : 5 \xE2\x98\x83\r\n") << QByteArray();
    QTest::newRow("UTF-8, a broken sequence")
        << QByteArray("\xEF\xBB\xBFPosition  : \xC3(\r\n") << QByteArray();
}

void TestDayLog::byteOrderMarkedLogIsContinuedOrMovedAside() {
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, continued);
    putFile(path(today()), earlier);
    TDayLog log(FFolder);
    QStringList moved;
    log.OnMovedAside = [&moved](const QString &message) { moved << message; };
    log.open();
    QCOMPARE(log.lines().byteSize(), continued.size());
    QCOMPARE(fileBytes(path(today())), earlier);

    const QString mark = QStringLiteral("UTC Time  : 12:01:00 07.03.16");
    log.append(mark);
    log.minuteMark(mark, true);
    QVERIFY2(!log.failing(), qPrintable(log.failure()));
    const QString aside = path(today()) + QStringLiteral(".unreadable-1");
    if (!continued.isEmpty()) {
        // Read by its mark, written back in the ANSI code page without one: nothing lost.
        QCOMPARE(fileBytes(path(today())), continued + crlf({mark}));
        QVERIFY(!QFile::exists(aside));
        QCOMPARE(log.stats().movedAside, 0);
        QVERIFY(moved.isEmpty());
        QVERIFY(log.movedAside().isEmpty());
        return;
    }
    // Decoded and written back in the ANSI code page, such a file would lose characters.
    QCOMPARE(fileBytes(path(today())), crlf({mark}));
    QCOMPARE(fileBytes(aside), earlier);
    QCOMPARE(log.stats().movedAside, 1);
    // Said, with where the old file went and why.
    QCOMPARE(moved.size(), 1);
    QVERIFY2(moved[0].contains(QDir::toNativeSeparators(QFileInfo(aside).absoluteFilePath())),
             qPrintable(moved[0]));
    QVERIFY2(moved[0].contains(QStringLiteral("characters the ANSI code page cannot write")),
             qPrintable(moved[0]));
    QCOMPARE(log.movedAside(), QStringLiteral("earlier file moved to %1").arg(QFileInfo(aside).fileName()));
}

void TestDayLog::closingTwiceWritesOnce() {
    putFile(path(today()), "A\r\n");
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("B"));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\nB\r\n"));
    // The contents alone cannot show a needless second write, since rewriting the same bytes gives
    // an equal file. The byte count would rise, so it is compared as well.
    const qint64 written = log.stats().bytesWritten;
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\nB\r\n"));
    QCOMPARE(log.stats().bytesWritten, written);
}

void TestDayLog::dayChangeWritesTheOldDaysLinesToTheOldFile() {
    // Half a second before midnight. The times inside the lines play no part in the day change; it
    // follows this clock.
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59, 500));
    TDayLog log(FFolder);
    log.open();
    const QStringList before{"UTC Time  : 23:59:00 07.03.16", "Position  : a",
                             "UTC Time  : 23:59:59 07.03.16"};
    for (const QString &line : before) {
        log.append(line);
        log.minuteMark(line, true);
        // Each received line goes through append, minuteMark and checkDay in this order. The day
        // is checked last, so a line arriving just after midnight is still stored with the day
        // that was open when it came in.
        log.checkDay(true);
    }
    // Only the 23:59:00 line carries a minute mark. The two lines after it are still in memory,
    // which is what gives the day change something to write.
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), crlf(before.first(1)));

    // The first line after midnight by the computer's clock, without a minute mark.
    setNow(QDate(2016, 3, 8), QTime(0, 0, 0, 300));
    const QString first = QStringLiteral("Position  : b");
    log.append(first);
    log.minuteMark(first, true);
    log.checkDay(true);
    // The old file receives the two waiting lines and also "Position  : b", although the clock
    // already showed 8 March when it came. The new day starts with an empty list and its first
    // line is the next one received.
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), crlf(QStringList(before) << first));
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-08_rx_data.txt"));
    QCOMPARE(log.logDay(), 42437);
    QCOMPARE(log.lines().count(), 0);
    QCOMPARE(log.pendingDays(), 0);

    const QString mark = QStringLiteral("UTC Time  : 00:01:00 08.03.16");
    log.append(mark);
    log.minuteMark(mark, true);
    log.checkDay(true);
    QCOMPARE(fileBytes(path("2016-03-08_rx_data.txt")), crlf({mark}));
}

void TestDayLog::dayChangeWithLoggingOffStartsAfreshAsBefore() {
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("UTC Time  : 23:59:59 07.03.16"));
    setNow(QDate(2016, 3, 8), QTime(0, 0, 1));
    log.append(QStringLiteral("UTC Time  : 00:00:01 08.03.16"));
    log.checkDay(false);
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-08_rx_data.txt"));
    QCOMPARE(log.lines().count(), 0);
    QCOMPARE(log.pendingDays(), 0);
    // Lines of a day that ends with logging off are dropped, not kept as pending, so neither the
    // old day's file nor a backlog exists afterwards.
    QVERIFY(!QFile::exists(path("2016-03-07_rx_data.txt")));
}

void TestDayLog::dayChangeWhoseOldWriteFailsKeepsTheLinesPending() {
    SKIP_ON_WINDOWS();
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
    TDayLog log(FFolder);
    log.open();
    const QString old = QStringLiteral("UTC Time  : 23:59:59 07.03.16");
    log.append(old);

    // 0555 lets the folder be read and entered but nothing be created in it. Root is not bound by
    // these bits, so the steps that must fail run inside a TUnprivileged scope; the mode is
    // changed back outside it.
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    setNow(QDate(2016, 3, 8), QTime(0, 0, 1));
    const QString next = QStringLiteral("UTC Time  : 00:00:01 08.03.16");
    {
        TUnprivileged nobody;
        log.append(next);
        log.checkDay(true);
    }
    // The failed write does not hold up the day change: the old day's two lines are set aside as
    // one pending day, and the log already goes by the new day's name.
    QCOMPARE(log.pendingDays(), 1);
    QVERIFY(log.failing());
    QVERIFY(log.failure().contains(path("2016-03-07_rx_data.txt")));
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-08_rx_data.txt"));

    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    const QString mark = QStringLiteral("UTC Time  : 00:01:00 08.03.16");
    log.append(mark);
    // One minute mark of the new day must write both files: the pending lines to the file of 7
    // March and the mark to the file of 8 March. The failure is cleared only because both succeed.
    log.minuteMark(mark, true);
    QCOMPARE(log.pendingDays(), 0);
    QVERIFY(!log.failing());
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), crlf({old, next}));
    QCOMPARE(fileBytes(path("2016-03-08_rx_data.txt")), crlf({mark}));
}

void TestDayLog::dayChangeToAnExistingFileContinuesIt() {
    putFile(path("2016-03-07_rx_data.txt"), "A\r\nB\r\n");
    setNow(QDate(2016, 3, 8), QTime(0, 0, 5));
    TDayLog log(FFolder);
    log.open();
    // The clock set back across midnight.
    setNow(QDate(2016, 3, 7), QTime(23, 59, 50));
    // Appended while the log still stands on 8 March, so "C" is a line of that day. The check with
    // logging off then drops it, and it must not turn up in the file of 7 March.
    log.append(QStringLiteral("C"));
    log.checkDay(false);
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    log.append(QStringLiteral("UTC Time  : 23:59:00 07.03.16"));
    log.minuteMark(QStringLiteral("UTC Time  : 23:59:00 07.03.16"), true);
    // "A" and "B" were read from the existing file when the day changed back to it. Starting with
    // an empty list instead would lose them or repeat the new line's file from scratch.
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")),
             QByteArray("A\r\nB\r\nUTC Time  : 23:59:00 07.03.16\r\n"));
}

void TestDayLog::clockSetBackToAPendingDayContinuesThoseLines() {
    SKIP_ON_WINDOWS();
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("one"));
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    {
        TUnprivileged nobody;
        setNow(QDate(2016, 3, 8), QTime(0, 0, 1));
        log.append(QStringLiteral("two"));
        // The write for 7 March fails here, so "one" and "two" become pending lines of that day.
        log.checkDay(true);
        setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
        log.append(QStringLiteral("three"));
        // Back on 7 March the log must take up the pending lines again, not open a second list for
        // the same day. "three" was appended before this check and therefore stays with 8 March,
        // which becomes the pending day in turn.
        log.checkDay(true);
    }
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    log.append(QStringLiteral("four"));
    log.close(true);
    // "four" follows "two" directly, so the lines taken up again kept their order, and a single
    // close wrote both days.
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), crlf({"one", "two", "four"}));
    QCOMPARE(fileBytes(path("2016-03-08_rx_data.txt")), crlf({"three"}));
}

void TestDayLog::unreadableFileIsMovedAsideBeforeTheFirstWrite() {
    SKIP_ON_WINDOWS();
    const QByteArray earlier("A\r\nB\r\n");
    putFile(path(today()), earlier);
    // An empty set of permissions means nobody but root can read the file. The folder stays open
    // to everyone, and that is what renaming needs: the right to move a file comes from its
    // folder, not from the file.
    QVERIFY(QFile::setPermissions(path(today()), QFileDevice::Permissions()));
    TDayLog log(FFolder);
    const QString mark = QStringLiteral("UTC Time  : 12:01:00 07.03.16");
    {
        TUnprivileged nobody;
        log.open();
        QCOMPARE(log.lines().count(), 0);
        log.append(mark);
        log.minuteMark(mark, true);
    }
    QVERIFY2(!log.failing(), qPrintable(log.failure()));
    QCOMPARE(fileBytes(path(today())), crlf({mark}));
    const QString aside = path(today()) + QStringLiteral(".unreadable-1");
    QVERIFY(QFile::exists(aside));
    // The moved file keeps its empty permissions, so they are given back before its contents can
    // be compared.
    QVERIFY(QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(fileBytes(aside), earlier);
}

void TestDayLog::unreadableFileReadableLaterIsPrepended() {
    SKIP_ON_WINDOWS();
    putFile(path(today()), "A\r\nB\r\n");
    QVERIFY(QFile::setPermissions(path(today()), QFileDevice::Permissions()));
    TDayLog log(FFolder);
    {
        TUnprivileged nobody;
        log.open();
    }
    QCOMPARE(log.lines().count(), 0);
    log.append(QStringLiteral("C"));
    // The file becomes readable between open() and close(). The log must try to read it again
    // before writing, and place the earlier lines in front of "C" instead of moving the file away.
    QVERIFY(QFile::setPermissions(path(today()), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\nB\r\nC\r\n"));
    QVERIFY(!QFile::exists(path(today()) + QStringLiteral(".unreadable-1")));
}

void TestDayLog::movingAsideNeverOverwritesAnEarlierBackup() {
    // A folder under the day log's name cannot be read as a file either.
    QVERIFY(QDir(FFolder).mkdir(today()));
    // A file inside the folder shows that the move takes the folder along with its contents.
    putFile(path(today()) + "/inside.txt", "kept");
    putFile(path(today()) + ".unreadable-1", "older backup");
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("new"));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("new\r\n"));
    QCOMPARE(fileBytes(path(today()) + ".unreadable-1"), QByteArray("older backup"));
    // The number 1 is taken by the older backup, so the next free one is used.
    QCOMPARE(fileBytes(path(today()) + ".unreadable-2/inside.txt"), QByteArray("kept"));
}

void TestDayLog::failedMinuteMarkKeepsTheListAndSucceedsAtTheNextMark() {
    SKIP_ON_WINDOWS();
    putFile(path(today()), "A\r\n");
    TDayLog log(FFolder);
    int statusChanges = 0;
    // Called when the log starts failing and again when it recovers, so the count goes to 1 after
    // the failed mark and to 2 after the successful one.
    log.OnStatusChange = [&] { ++statusChanges; };
    log.open();

    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    const QString first = QStringLiteral("UTC Time  : 12:01:00 07.03.16");
    {
        TUnprivileged nobody;
        log.append(first);
        log.minuteMark(first, true);
    }
    QVERIFY(log.failing());
    QCOMPARE(statusChanges, 1);
    QVERIFY2(log.failure().contains(QFileInfo(path(today())).absoluteFilePath()), qPrintable(log.failure()));
    // The line read from the file and the one that could not be written. Nothing leaves the list
    // on a failed write, so the next mark can write both marks in order.
    QCOMPARE(log.lines().count(), 2);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\n"));

    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    const QString second = QStringLiteral("UTC Time  : 12:02:00 07.03.16");
    log.append(second);
    log.minuteMark(second, true);
    QVERIFY(!log.failing());
    QCOMPARE(statusChanges, 2);
    QCOMPARE(fileBytes(path(today())), crlf({"A", first, second}));
}

void TestDayLog::failedCloseThrowsWithTheFullPathAndClosingAgainRetries() {
    SKIP_ON_WINDOWS();
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("kept"));
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    // Stays empty if close() does not throw, so the checks below also fail when the exception is
    // missing.
    QString message;
    {
        TUnprivileged nobody;
        try {
            log.close(true);
        } catch (const EFileError &e) {
            message = e.message();
        }
    }
    QVERIFY(message.startsWith(
        QStringLiteral("Cannot create file \"%1\"").arg(QFileInfo(path(today())).absoluteFilePath())));
    // The first letter is left out so that the text matches with a capital or a small "p".
    QVERIFY2(message.contains(QStringLiteral("ermission denied")), qPrintable(message));
    QCOMPARE(log.lines().count(), 1);

    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("kept\r\n"));
}

void TestDayLog::defaultFolderIsTheCurrentWorkingFolder() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FFolder));
    TDayLog log;
    QVERIFY(QDir::setCurrent(before));
    log.open();
    log.append(QStringLiteral("here"));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("here\r\n"));
    QCOMPARE(log.logFilePath(), QDir::toNativeSeparators(QFileInfo(path(today())).absoluteFilePath()));
}

void TestDayLog::onlyTheTimeLineOfSecondZeroWrites_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("writes");
    QTest::newRow("second 00") << "UTC Time  : 12:01:00 07.03.16" << true;
    QTest::newRow("second 00 of minute 00") << "UTC Time  : 12:00:00 07.03.16" << true;
    // What counts is ":00" followed by a space. In "12:00:35" the ":00" is followed by a colon, so
    // a full minute 00 alone does not trigger a write.
    QTest::newRow("second 35 of minute 00") << "UTC Time  : 12:00:35 07.03.16" << false;
    QTest::newRow("second 35 of hour 00") << "UTC Time  : 00:17:35 07.03.16" << false;
    // The rule looks at the characters and not at the kind of line, so a position containing
    // "52:00 N" triggers a write as well.
    QTest::newRow("another kind with the mark") << "Position  : 52:00 N" << true;
}

void TestDayLog::onlyTheTimeLineOfSecondZeroWrites() {
    QFETCH(QString, line);
    QFETCH(bool, writes);
    // The text form and the received bytes must agree.
    for (const bool asBytes : {false, true}) {
        // The first pass leaves a file behind in the rows that write. Without removing it, the
        // second pass would continue that file and could not tell whether its own mark wrote
        // anything.
        QVERIFY(!QFile::exists(path(today())) || QFile::remove(path(today())));
        TDayLog log(FFolder);
        log.open();
        const QByteArray raw = line.toLatin1();
        if (asBytes) {
            log.append(QByteArrayView(raw));
            log.minuteMark(QByteArrayView(raw), true);
        } else {
            log.append(line);
            log.minuteMark(line, true);
        }
        QCOMPARE(QFile::exists(path(today())), writes);
        if (writes)
            QCOMPARE(fileBytes(path(today())), raw + "\r\n");
    }
}

void TestDayLog::minuteMarksAppendOnlyTheNewLines() {
    putFile(path(today()), "A\r\nB\r\n");
    TDayLog log(FFolder);
    log.open();
    // Starts with what the file already holds and grows with each line, so every comparison is
    // against the complete file.
    QByteArray expected("A\r\nB\r\n");
    for (int minute = 1; minute <= 3; ++minute) {
        for (const QByteArray &line :
             {QByteArray("Position  : x"), QStringLiteral("UTC Time  : 12:%1:00 07.03.16")
                                               .arg(minute, 2, 10, QLatin1Char('0'))
                                               .toLatin1()}) {
            log.append(QByteArrayView(line));
            log.minuteMark(QByteArrayView(line), true);
            expected += line + "\r\n";
        }
        QCOMPARE(fileBytes(path(today())), expected);
    }
    log.append(QByteArrayView("tail"));
    log.close(true);
    expected += "tail\r\n";
    QCOMPARE(fileBytes(path(today())), expected);
    // The continued file is never rewritten: each write adds only its new lines.
    QCOMPARE(log.stats().rewrites, 0);
    // Three minute marks and the close, each adding only what came since the previous write.
    QCOMPARE(log.stats().appends, 4);
    // The six bytes of "A\r\nB\r\n" were there before and must not be written again. Each minute
    // adds 15 + 31 = 46 bytes and the tail 6, so the file has 150 bytes, of which the log wrote
    // 144.
    QCOMPARE(log.stats().bytesWritten, expected.size() - 6);
    QCOMPARE(log.stats().linesLoaded, 2);
    QVERIFY(!log.failing());
}

void TestDayLog::onlyTheLinesNotOnDiskStayInMemory() {
    // A continued day larger than a read piece, and a last line without end.
    QByteArray earlier;
    for (int i = 0; earlier.size() < 3 * TDayBytes::ReadPiece; ++i)
        earlier += "Position  : " + QByteArray::number(i) + (i % 7 ? "\r\n" : "\n");
    earlier += "UTC Time  : 11:59:00 07.03.16";
    putFile(path(today()), earlier);
    TDayLog log(FFolder);
    log.open();
    // Only the CR LF the last line still lacks.
    QCOMPARE(log.lines().bytesInMemory(), 2);
    QCOMPARE(log.lines().byteSize(), earlier.size() + 2);
    const QStringList loaded = log.lines().toStringList();
    QCOMPARE(loaded.size(), log.lines().count());
    QCOMPARE(loaded.last(), QStringLiteral("UTC Time  : 11:59:00 07.03.16"));

    const QStringList received{"Position  : new", "UTC Time  : 12:01:00 07.03.16"};
    log.append(received.first());
    QCOMPARE(log.lines().bytesInMemory(), 2 + received.first().size() + 2);
    QCOMPARE(log.unsavedBytes(), QByteArray("\r\nPosition  : new\r\n"));
    log.append(received.last());
    log.minuteMark(received.last(), true);
    QVERIFY(!log.failing());
    QCOMPARE(log.lines().bytesInMemory(), 0);
    QCOMPARE(log.lines().toStringList(), loaded + received);
    const QByteArray whole = earlier + "\r\n" + crlf(received);
    QCOMPARE(fileBytes(path(today())), whole);
    // Nothing is unsaved, and nothing of the day is lost to the seal or the scans.
    QCOMPARE(log.unsavedBytes(), QByteArray());
    QByteArray scanned;
    qsizetype blocks = 0;
    QVERIFY(log.lines().forEachLineBlock([&](QByteArrayView block) {
        ++blocks;
        const char end = block.back();
        scanned += block.toByteArray();
        return end == '\n' || end == '\r';
    }));
    QCOMPARE(scanned, whole);
    QVERIFY(blocks > 1);
    QCOMPARE(log.seal().head().bytes, whole.size());
    QCOMPARE(log.seal().head().sha256, QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());

    // The file replaced by another program: the day comes back from this monitor's own copy.
    putFile(path(today()), "other\r\n");
    const QString next = QStringLiteral("UTC Time  : 12:02:00 07.03.16");
    log.append(next);
    log.minuteMark(next, true);
    QCOMPARE(fileBytes(path(today())), whole + crlf({next}));
    QCOMPARE(log.stats().changedOutside, 1);
    QCOMPARE(log.lines().bytesInMemory(), 0);
}

void TestDayLog::fileChangedByAnotherProgramIsRewrittenWhole_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("replaced") << "replaced";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("cut to empty") << "empty";
    QTest::newRow("appended to") << "appended";
    QTest::newRow("removed") << "removed";
    // The hardest case to notice, because neither the name nor the size of the file changes.
    QTest::newRow("same size, rewritten in place") << "inplace";
}

void TestDayLog::fileChangedByAnotherProgramIsRewrittenWhole() {
    QFETCH(QString, change);
    TDayLog log(FFolder);
    log.open();
    const QStringList first{"Position  : 1", "UTC Time  : 12:01:00 07.03.16"};
    for (const QString &line : first) {
        log.append(line);
        log.minuteMark(line, true);
    }
    const QString file = path(today());
    QCOMPARE(fileBytes(file), crlf(first));
    // What is on disk is no longer in memory: the rewrite below reads it back.
    QCOMPARE(log.lines().bytesInMemory(), 0);

    if (change == "replaced") {
        putFile(file + ".new", "other\r\n");
        // Moved over it as another program would (rename() does not replace a file on Windows).
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(file + ".new").toStdString(),
                                QFile::encodeName(file).toStdString(), error);
        QVERIFY2(!error, error.message().c_str());
    } else if (change == "truncated") {
        QVERIFY(QFile::resize(file, 5));
    } else if (change == "empty") {
        QVERIFY(QFile::resize(file, 0));
    } else if (change == "appended") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.write("junk\r\n") == 6);
    } else if (change == "removed") {
        QVERIFY(QFile::remove(file));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.write("X") == 1);
    }

    const QStringList second{"Position  : 2", "UTC Time  : 12:02:00 07.03.16"};
    for (const QString &line : second) {
        log.append(line);
        log.minuteMark(line, true);
    }
    // Whatever was done to it, the file holds the list again, exactly.
    QCOMPARE(fileBytes(file), crlf(first + second));
    QCOMPARE(log.stats().changedOutside, 1);
    QCOMPARE(log.stats().rewrites, 2);
    QVERIFY(!log.failing());

    // And the next write appends again.
    const QString third = QStringLiteral("UTC Time  : 12:03:00 07.03.16");
    log.append(third);
    log.minuteMark(third, true);
    QCOMPARE(fileBytes(file), crlf(first + second + QStringList{third}));
    QCOMPARE(log.stats().rewrites, 2);
    QCOMPARE(log.stats().appends, 1);
}

void TestDayLog::receivedBytesRoundTripExactly() {
    // Every byte value; lone CR and LF may stand inside a received line (only CR LF ends one).
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all += char(b);
    // Of these five lines only the last contains ":00 ", so all of them reach the file in one
    // write at the end. `all` holds 254 values, that is 256 without CR and LF.
    const QList<QByteArray> received{all, QByteArray("\x80\x81\x9F\xA0"), QByteArray(), QByteArray("a\rb\nc"),
                                     QByteArray("UTC Time  : 12:01:00 07.03.16")};
    QByteArray expected;
    TDayLog log(FFolder);
    log.open();
    for (const QByteArray &line : received) {
        log.append(QByteArrayView(line));
        log.minuteMark(QByteArrayView(line), true);
        expected += line + "\r\n";
    }
    QCOMPARE(fileBytes(path(today())), expected);

    // A day log of such lines is continued as it stands, and the next write appends to it.
    TDayLog again(FFolder);
    again.open();
    // "a\rb\nc" counts as three lines, its lone CR and LF kept as they are.
    QCOMPARE(again.lines().byteSize(), expected.size());
    // Five lines were written, and the two lone breaks in the fourth make two more when counted:
    // seven.
    QCOMPARE(again.lines().count(), received.size() + 2);
    // These two bytes are a byte-order mark only at the very start of a file. Here they stand in a
    // line appended further down and must be written as ordinary bytes.
    const QByteArray more("\xFF\xFEnot a mark here");
    again.append(QByteArrayView(more));
    again.close(true);
    QCOMPARE(fileBytes(path(today())), expected + more + "\r\n");
}

void TestDayLog::continuedLogIsLoadedExactly_data() {
    QTest::addColumn<QByteArray>("earlier");
    // The number of lines after loading, where CR LF, a lone CR and a lone LF each end one line.
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("appended");
    // What must stand in the file before the next line. It differs from `earlier` only where the
    // last line had no end.
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF throughout") << QByteArray("A\r\nB\r\n") << 2 << true << QByteArray("A\r\nB\r\n");
    QTest::newRow("empty file") << QByteArray() << 0 << true << QByteArray();
    // Whatever line ends the file has, its bytes stay as they are; a last line without end
    // gets a CR LF, so the next line is a line of its own.
    QTest::newRow("last line without terminator")
        << QByteArray("A\r\nB") << 2 << true << QByteArray("A\r\nB\r\n");
    // The old line feeds are not converted. Only the new line gets a CR LF, so the file may hold
    // both kinds of line end.
    QTest::newRow("lone LF") << QByteArray("A\nB\n") << 2 << true << QByteArray("A\nB\n");
    QTest::newRow("lone CR at the end") << QByteArray("A\r\nB\r") << 2 << true << QByteArray("A\r\nB\r");
    QTest::newRow("lone CR and LF inside")
        << QByteArray("noise\rinside\r\nx\ny\r\n") << 4 << true << QByteArray("noise\rinside\r\nx\ny\r\n");
    // The file is read in pieces of 1 MiB: a CR LF split between two pieces is one break.
    // Lines of 1,024 bytes (1,022 and CR LF) fill the first piece up to `tail` bytes.
    auto upTo = [](qsizetype tail) {
        QByteArray lines;
        const QByteArray line = QByteArray(1022, 'x') + "\r\n";
        // Adds whole lines while they fit and then pads with "x". For tail = 1 the target is
        // 1,048,575 bytes: 1,023 lines take 1,047,552 and the remaining 1,023 bytes are the start
        // of one more line.
        while (lines.size() + line.size() <= (1 << 20) - tail)
            lines += line;
        return lines + QByteArray((1 << 20) - tail - lines.size(), 'x');
    };
    // 1,024 lines would fill the piece exactly, leaving no room for the tail, so 1,023 complete
    // ones fit.
    const int filled = (1 << 20) / 1024 - 1;
    // The CR is the last byte of the first piece and the LF the first byte of the second. Counted
    // are the 1,023 full lines, the padded one and "next", hence filled + 2; treating the halves
    // as two breaks would give one line more.
    QByteArray straddling = upTo(1) + "\r\nnext\r\n";
    QTest::newRow("CR LF across pieces") << straddling << filled + 2 << true << straddling;
    // The CR again ends the first piece, but an "n" follows instead of an LF. A reader that waits
    // for the LF must still end the line here and keep the "n".
    QByteArray loneAcross = upTo(1) + "\rnext\r\n";
    QTest::newRow("lone CR at a piece's end") << loneAcross << filled + 2 << true << loneAcross;
    // The line starts with 24 bytes of padding and has 3,000 more, of which 1,000 fit into the
    // first piece and 2,000 fall into the second. They must be joined into one line, so the count
    // is filled + 1.
    QByteArray lineAcross = upTo(1000) + QByteArray(3000, 'z') + "\r\n";
    QTest::newRow("line across pieces") << lineAcross << filled + 1 << true << lineAcross;
    // Line noise: a NUL is one more byte of its line, kept as it stands.
    const QByteArray nuls("UTC Time  : 12:00:\0 07/03/16\r\n\0PDOP      :  3\r\n\0\r\nSat level : 5,\0,7\r\n",
                          69);
    // The length of 69 is passed along because the literal contains NUL bytes. The third line
    // consists of a NUL alone and still counts, which makes four.
    QTest::newRow("NUL bytes in the middle and at a line start") << nuls << 4 << true << nuls;
}

void TestDayLog::continuedLogIsLoadedExactly() {
    QFETCH(QByteArray, earlier);
    QFETCH(int, lines);
    QFETCH(bool, appended);
    QFETCH(QByteArray, written);
    putFile(path(today()), earlier);
    TDayLog log(FFolder);
    log.open();
    QCOMPARE(log.lines().count(), lines);
    QCOMPARE(log.stats().linesLoaded, lines);
    log.append(QByteArrayView("new"));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), written + "new\r\n");
    // A file nobody changed since it was read is appended to.
    QCOMPARE(log.stats().appends, appended ? 1 : 0);
    // One append, even in the row without a last line end: the missing CR LF and the new line go
    // out in the same write.
    QCOMPARE(log.stats().rewrites, appended ? 0 : 1);
}

void TestDayLog::logThatCannotBeContinuedIsMovedAside_data() {
    QTest::addColumn<QByteArray>("earlier");
    // The size the file is extended to after it is written; 0 leaves it as it is.
    QTest::addColumn<qint64>("sparseSize");
    // (A mark before text the code page can write is continued: see the byte-order-mark test.)
#ifndef Q_OS_WIN
    QTest::newRow("UTF-8 mark, a euro sign") << QByteArray("\xEF\xBB\xBF\xE2\x82\xAC") << qint64(0);
#endif
    QTest::newRow("UTF-8 mark, a snowman") << QByteArray("\xEF\xBB\xBF\xE2\x98\x83") << qint64(0);
    QTest::newRow("line longer than 1 MiB") << (QByteArray((1 << 20) + 1, 'L') + "\r\n") << qint64(0);
    // The readers' longest line, one byte over: no line the monitor receives is that long.
    QTest::newRow("line one byte over the longest")
        << ("A\r\n" + QByteArray(TextReader::LongestLine + 1, 'L') + "\r\nB\r\n") << qint64(0);
    // Beyond the bound a file is not read at all (a sparse file costs no disk).
    QTest::newRow("larger than the bound") << QByteArray("A\r\n") << TDayLog::MaxLoadSize + 1;
}

void TestDayLog::logThatCannotBeContinuedIsMovedAside() {
    QFETCH(QByteArray, earlier);
    QFETCH(qint64, sparseSize);
    putFile(path(today()), earlier);
    if (sparseSize > 0)
        QVERIFY(QFile::resize(path(today()), sparseSize));
    // QFileInfo keeps a value once it has read it. The size is first asked for while the earlier
    // file is still in place, so the later comparison with the moved file uses the old size,
    // although the path then names the new log.
    const QFileInfo before(path(today()));
    TDayLog log(FFolder);
    log.open();
    QCOMPARE(log.lines().count(), 0);
    // Logging off: the file is left where it is.
    log.append(QByteArrayView("UTC Time  : 12:01:00 07.03.16"));
    log.minuteMark(QByteArrayView("UTC Time  : 12:01:00 07.03.16"), false);
    QCOMPARE(QFileInfo(path(today())).size(), before.size());
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("UTC Time  : 12:01:00 07.03.16\r\n"));
    const QFileInfo aside(path(today()) + ".unreadable-1");
    QCOMPARE(aside.size(), before.size());
    // The extended file is compared by size only, as reading it back would load all of it into
    // memory.
    if (sparseSize == 0)
        QCOMPARE(fileBytes(aside.filePath()), earlier);
    QCOMPARE(log.stats().movedAside, 1);
}

void TestDayLog::aDayLogThatIsNoFileIsNeverOpenedButMovedAside() {
#ifdef Q_OS_WIN
    // No named pipe lives among files here: a folder is no file either.
    QVERIFY(QDir().mkdir(path(today())));
#else
    // A pipe under today's name would block an open for reading until someone writes it.
    QCOMPARE(::mkfifo(QFile::encodeName(path(today())).constData(), 0600), 0);
#endif
    TDayLog log(FFolder);
    // Must return at once. Opening the pipe for reading would wait for a writer that never comes,
    // and the test would hang.
    log.open();
    QCOMPARE(log.lines().count(), 0);
    log.append(QByteArrayView("UTC Time  : 12:01:00 07.03.16"));
    log.close(true);
    QVERIFY(QFileInfo(path(today())).isFile());
    QCOMPARE(fileBytes(path(today())), QByteArray("UTC Time  : 12:01:00 07.03.16\r\n"));
    // The moved entry is still a pipe or a folder, so it was renamed as it is and not copied into
    // a file.
    QVERIFY(TextReader::existsButIsNoFile(path(today()) + ".unreadable-1"));
    QCOMPARE(log.stats().movedAside, 1);
}

void TestDayLog::failedWriteLeavesTheFileWholeAndIsReported_data() {
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<bool>("atClose");
    // How much may be written before the disk counts as full; -1 sets no limit, which leaves the
    // failing sync as the only fault in those rows.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("syncFails");
    // A file nobody changed since it was read is appended to; one changed by another program
    // ("A\nB\n" stands for that: the log read "A\r\nB\r\n", then the file was changed) is
    // rewritten whole.
    for (const bool atClose : {false, true}) {
        const char *when = atClose ? "close" : "minute mark";
        QTest::addRow("%s, append, nothing fits", when)
            << QByteArray("A\r\nB\r\n") << atClose << qint64(0) << false;
        // The two new lines take 46 bytes, so a limit of 7 stops in the middle of the first. An
        // append that broke off there has to be undone, or the file would end in half a line.
        QTest::addRow("%s, append, part fits", when)
            << QByteArray("A\r\nB\r\n") << atClose << qint64(7) << false;
        QTest::addRow("%s, rewrite, nothing fits", when)
            << QByteArray("A\nB\n") << atClose << qint64(0) << false;
        // A rewrite starts again from "A", so here even the earlier lines do not fit completely.
        // The old file must survive until the new contents are complete.
        QTest::addRow("%s, rewrite, part fits", when)
            << QByteArray("A\nB\n") << atClose << qint64(5) << false;
        // Every byte written, but the disk does not confirm it.
        QTest::addRow("%s, append, sync fails", when)
            << QByteArray("A\r\nB\r\n") << atClose << qint64(-1) << true;
        QTest::addRow("%s, rewrite, sync fails", when)
            << QByteArray("A\nB\n") << atClose << qint64(-1) << true;
    }
}

void TestDayLog::failedWriteLeavesTheFileWholeAndIsReported() {
    QFETCH(QByteArray, earlier);
    QFETCH(bool, atClose);
    QFETCH(qint64, limit);
    QFETCH(bool, syncFails);
    const bool changedOutside = earlier == "A\nB\n";
    putFile(path(today()), changedOutside ? QByteArray("A\r\nB\r\n") : earlier);
    TDayLog log(FFolder);
    int statusChanges = 0;
    log.OnStatusChange = [&] { ++statusChanges; };
    log.open();
    if (changedOutside)
        putFile(path(today()), earlier);
    const QStringList received{"Position  : x", "UTC Time  : 12:01:00 07.03.16"};
    TextFile::setWriteLimit(limit);
    TextFile::setSyncFails(syncFails);
    QString message;
    for (const QString &line : received) {
        log.append(line);
        if (!atClose)
            log.minuteMark(line, true);
    }
    if (atClose) {
        try {
            log.close(true);
        } catch (const EFileError &e) {
            message = e.message();
        }
    } else {
        message = log.failure();
    }
    QVERIFY2(message.startsWith(
                 QStringLiteral("Cannot create file \"%1\"").arg(QDir::toNativeSeparators(path(today())))),
             qPrintable(message));
    QVERIFY2(message.contains(syncFails ? "Input/output error" : "No space left on device"),
             qPrintable(message));
    QCOMPARE(log.failure(), message);
    QCOMPARE(statusChanges, 1);
    QCOMPARE(log.stats().writeFailures, 1);
    QCOMPARE(log.unsavedLines(), 2);
    // The previous file is whole, and no temporary file is left behind.
    QCOMPARE(fileBytes(path(today())), earlier);
    QCOMPARE(QDir(FFolder).entryList(QDir::Files | QDir::Hidden), QStringList{today()});

    // Space again: the next write (the close retried, or the next mark) makes the file whole.
    TextFile::setWriteLimit(-1);
    TextFile::setSyncFails(false);
    const QString next = QStringLiteral("UTC Time  : 12:02:00 07.03.16");
    if (atClose) {
        log.close(true);
    } else {
        log.append(next);
        log.minuteMark(next, true);
    }
    QVERIFY(!log.failing());
    QCOMPARE(statusChanges, 2);
    QCOMPARE(fileBytes(path(today())),
             crlf(QStringList{"A", "B"} + received + (atClose ? QStringList() : QStringList{next})));
}

void TestDayLog::fullFileSystemLeavesTheFileWholeAndIsReported_data() {
    QTest::addColumn<bool>("atClose");
    QTest::addColumn<bool>("continued");
    QTest::newRow("minute mark, append") << false << true;
    QTest::newRow("minute mark, rewrite") << false << false;
    QTest::newRow("close, append") << true << true;
    QTest::newRow("close, rewrite") << true << false;
}

void TestDayLog::fullFileSystemLeavesTheFileWholeAndIsReported() {
#ifdef Q_OS_WIN
    SKIP_ON_WINDOWS();
#else
    QFETCH(bool, atClose);
    QFETCH(bool, continued);
    const QString small = FTemp->path() + QStringLiteral("/small");
    QVERIFY(QDir().mkdir(small));
    const TSmallDisk disk(small, "size=64k");
    if (!disk.error.isEmpty())
        QSKIP(qPrintable(
            QStringLiteral("Cannot mount a small tmpfs here (%1); the injected failure covers this.")
                .arg(disk.error)));

    // A file changed by another program after it was read makes the first write a whole
    // rewrite; an unchanged one is appended to.
    const QByteArray earlier = continued ? QByteArray("A\r\nB\r\n") : QByteArray("A\nB\n");
    const QString file = small + QLatin1Char('/') + today();
    putFile(file, QByteArray("A\r\nB\r\n"));
    TDayLog log(small);
    log.open();
    if (!continued)
        putFile(file, earlier);
    {
        // Fill every free block.
        QFile filler(small + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
    }
    // More than the slack of the file's last page.
    QStringList received;
    for (int i = 0; i < 200; ++i)
        received << QStringLiteral("Position  : %1 lines to fill more than a page").arg(i);
    received << QStringLiteral("UTC Time  : 12:01:00 07.03.16");
    QString message;
    for (const QString &line : received) {
        log.append(line);
        if (!atClose)
            log.minuteMark(line, true);
    }
    if (atClose) {
        try {
            log.close(true);
        } catch (const EFileError &e) {
            message = e.message();
        }
    } else {
        message = log.failure();
    }
    QVERIFY2(message.contains("No space left on device"), qPrintable(message));
    QCOMPARE(fileBytes(file), earlier);
    QCOMPARE(log.stats().writeFailures, 1);

    QVERIFY(QFile::remove(small + QStringLiteral("/filler")));
    if (atClose) {
        log.close(true);
    } else {
        log.append(received.last());
        log.minuteMark(received.last(), true);
        received << received.last();
    }
    QVERIFY(!log.failing());
    QCOMPARE(fileBytes(file), crlf(QStringList{"A", "B"} + received));
#endif
}

void TestDayLog::theScratchCopyGivesWayToTheDayLogOnAFullDisk() {
#ifdef Q_OS_WIN
    SKIP_ON_WINDOWS();
#else
    // The copy of what is on disk takes as much room again as the day log: on a disk with room
    // for the log but not for both, the copy goes back to memory rather than the log's writes
    // failing for want of the room the copy holds.
    const QString small = FTemp->path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkdir(small));
    const TSmallDisk disk(small, "size=64k");
    if (!disk.error.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Cannot mount a small tmpfs here (%1).").arg(disk.error)));
    TDayLog log(small);
    log.open();
    QStringList received;
    auto receive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            received << QStringLiteral("Position  : line %1 of a day on a disk it shares with its copy")
                            .arg(received.size());
            log.append(received.last());
        }
        received << QStringLiteral("UTC Time  : 12:01:00 07.03.16");
        log.append(received.last());
        log.minuteMark(received.last(), true);
    };
    receive(300); // some 20 KB, on disk and in the copy
    QVERIFY(!log.failing());
    QVERIFY(log.lines().copied() > 16 * 1024);
    {
        QFile filler(small + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
    }
    receive(120); // some 8 KB more: room only once the copy is gone
    QVERIFY2(!log.failing(), qPrintable(log.failure()));
    QCOMPARE(log.lines().copied(), 0);
    QCOMPARE(fileBytes(small + QLatin1Char('/') + today()), crlf(received));
    receive(10); // and it stays in memory: no new copy takes the room again
    QVERIFY2(!log.failing(), qPrintable(log.failure()));
    QCOMPARE(log.lines().copied(), 0);
    QCOMPARE(fileBytes(small + QLatin1Char('/') + today()), crlf(received));
#endif
}

void TestDayLog::aLoadedDayLogKeepsItsOrderWhenItsCopyFitsOnlyInPart() {
#ifdef Q_OS_WIN
    SKIP_ON_WINDOWS();
#else
    // A day log of more than one read's piece, on a disk with room for its last piece's copy
    // but not for its first: the pieces that cannot be copied wait in memory, and those after
    // them too, so the day reads back in the file's order (its seal, a rewrite, a rescue).
    const QString small = FTemp->path() + QStringLiteral("/loaded");
    QVERIFY(QDir().mkdir(small));
    const TSmallDisk disk(small, "size=1600k");
    if (!disk.error.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Cannot mount a small tmpfs here (%1).").arg(disk.error)));
    QByteArray earlier;
    for (int i = 0; earlier.size() < TDayBytes::ReadPiece + 200 * 1024; ++i)
        earlier += "Position  : line " + QByteArray::number(i) + " of the morning, read in two pieces\r\n";
    const QString file = small + QLatin1Char('/') + today();
    putFile(file, earlier);
    TDayLog log(small);
    log.open();
    QCOMPARE(log.lines().bytesFrom(0).value_or(QByteArray()), earlier);
    const QString mark = QStringLiteral("UTC Time  : 12:01:00 07.03.16");
    log.append(mark);
    log.minuteMark(mark, true);
    QVERIFY2(!log.failing(), qPrintable(log.failure()));
    const QByteArray all = earlier + "UTC Time  : 12:01:00 07.03.16\r\n";
    QCOMPARE(fileBytes(file), all);
    // What the seal and a rewrite read back is the file's.
    QCOMPARE(log.lines().bytesFrom(0).value_or(QByteArray()), all);
    // And a copy that could not be made gives its room back: the seal has its record.
    QVERIFY(QFileInfo(small + QLatin1Char('/') + Seal::sealNameFor(today())).size() > 0);
#endif
}

void TestDayLog::readOnlyFileSystemWithNothingNewIsNoFailure() {
#ifdef Q_OS_WIN
    SKIP_ON_WINDOWS();
#else
    // A continued log with nothing received since: closing reads it and writes nothing, so a
    // read-only file system is no failure (it used to end in a failed rewrite, status 1 and
    // an empty rescue file).
    const QString small = FTemp->path() + QStringLiteral("/readonly");
    QVERIFY(QDir().mkdir(small));
    const TSmallDisk disk(small, "size=64k");
    if (!disk.error.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Cannot mount a tmpfs here (%1).").arg(disk.error)));
    const QByteArray earlier("A\r\nUTC Time  : 12:00:00 07.03.16\r\n");
    const QString file = small + QLatin1Char('/') + today();
    putFile(file, earlier);
    QVERIFY(::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                    "size=64k") == 0);
    {
        TDayLog log(small);
        log.open();
        QCOMPARE(log.lines().count(), 2);
        try {
            log.close(true);
        } catch (const EFileError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(!log.failing());
        QCOMPARE(log.stats().writeFailures, 0);
    }
    QCOMPARE(fileBytes(file), earlier);

    // A line received meanwhile still has to reach the file, and that write fails.
    TDayLog log(small);
    log.open();
    log.append(QStringLiteral("B"));
    QVERIFY_THROWS_EXCEPTION(EFileError, log.close(true));
    QCOMPARE(fileBytes(file), earlier);
#endif
}

void TestDayLog::rescueFileHoldsEveryLineNotOnDisk() {
    setNow(QDate(2016, 3, 7), QTime(23, 59, 0));
    putFile(path("2016-03-07_rx_data.txt"), "A\r\n");
    TDayLog log(FFolder);
    log.open();
    log.append(QByteArrayView("UTC Time  : 23:59:00 07.03.16"));
    log.minuteMark(QByteArrayView("UTC Time  : 23:59:00 07.03.16"), true);
    // From here on nothing gets to disk: the old day stays pending, the new one unsaved.
    TextFile::setWriteLimit(0);
    log.append(QByteArrayView("old \xE9"));
    setNow(QDate(2016, 3, 8), QTime(0, 0, 1));
    log.append(QByteArrayView("first of the day"));
    log.checkDay(true);
    log.append(QByteArrayView("UTC Time  : 00:01:00 08.03.16"));
    log.minuteMark(QByteArrayView("UTC Time  : 00:01:00 08.03.16"), true);
    QVERIFY(log.failing());
    QCOMPARE(log.pendingDays(), 1);
    QCOMPARE(log.unsavedLines(), 3);
    TextFile::setWriteLimit(-1);

    const QString rescue = log.writeRescue();
    QCOMPARE(rescue, QDir::toNativeSeparators(path("2016-03-08_rx_data.txt.rescue-1")));
    QCOMPARE(fileBytes(rescue),
             QByteArray("old \xE9\r\nfirst of the day\r\nUTC Time  : 00:01:00 08.03.16\r\n"));
    QCOMPARE(log.stats().linesRescued, 3);
    QCOMPARE(log.stats().rescueFiles, 1);
    // The day logs are untouched, and a second rescue never overwrites the first.
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), QByteArray("A\r\nUTC Time  : 23:59:00 07.03.16\r\n"));
    QVERIFY(!QFile::exists(path("2016-03-08_rx_data.txt")));
    QCOMPARE(log.writeRescue(), QDir::toNativeSeparators(path("2016-03-08_rx_data.txt.rescue-2")));
    QCOMPARE(fileBytes(path("2016-03-08_rx_data.txt.rescue-2")), fileBytes(rescue));

    // A day log changed by someone else is not known to hold its lines: all of them are rescued.
    QVERIFY(QFile::resize(path("2016-03-07_rx_data.txt"), 1));
    QCOMPARE(fileBytes(log.writeRescue()),
             QByteArray("A\r\nUTC Time  : 23:59:00 07.03.16\r\nold \xE9\r\nfirst of the day\r\n"
                        "UTC Time  : 00:01:00 08.03.16\r\n"));

    // Once everything is on disk, a rescue holds nothing.
    log.close(true);
    const qint64 rescued = log.stats().linesRescued;
    QCOMPARE(fileBytes(log.writeRescue()), QByteArray());
    QCOMPARE(log.stats().linesRescued, rescued);
    QCOMPARE(log.unsavedLines(), 0);
}

void TestDayLog::rescueGoesToAFolderThatOutlivesTheProcessWhenTheLogFolderRefuses() {
    SKIP_ON_WINDOWS();
    // A service's temporary folder is its own and is emptied when it stops: never the rescue's.
    const QString temp = FTemp->path() + QStringLiteral("/tmp");
    const QString data = FTemp->path() + QStringLiteral("/data");
    for (const QString &folder : {temp, data}) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    }
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // Both variables point into the test's folder only while the log is constructed and are set
    // back straight after. The rescue folder therefore has to be chosen in the constructor.
    qputenv("TMPDIR", QFile::encodeName(temp));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    TDayLog log(FFolder);
    qputenv("TMPDIR", oldTmp);
    qputenv("XDG_DATA_HOME", oldData);
    QVERIFY2(log.rescueFolder().startsWith(data + QLatin1Char('/')), qPrintable(log.rescueFolder()));
    log.open();
    log.append(QByteArrayView("kept"));
    // Makes the log's own folder refuse the file, so the rescue must turn to the second folder.
    // That one was made writable for everybody, because the attempt runs without privileges.
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    QString rescue;
    {
        TUnprivileged nobody;
        rescue = log.writeRescue();
    }
    QCOMPARE(rescue, log.rescueFolder() + QLatin1Char('/') + today() + QStringLiteral(".rescue-1"));
    QCOMPARE(fileBytes(rescue), QByteArray("kept\r\n"));
    QVERIFY(QDir(temp).isEmpty());
    // The line is safe in a rescue file but still not in the day log, so it continues to count as
    // unsaved.
    QCOMPARE(log.unsavedBytes(), QByteArray("kept\r\n"));
}

void TestDayLog::rescueThatCannotBeWrittenThrows() {
    TDayLog log(FFolder);
    log.open();
    log.append(QByteArrayView("kept"));
    TextFile::setWriteLimit(0);
    QString message;
    try {
        log.writeRescue();
    } catch (const EFileError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QDir::toNativeSeparators(path(today()) + ".rescue-1")), qPrintable(message));
    QVERIFY2(message.contains("No space left on device"), qPrintable(message));
    // Nothing half written is left beside the log.
    QCOMPARE(QDir(FFolder).entryList(QDir::Files), QStringList());
    QCOMPARE(log.lines().count(), 1);
}

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a .cpp, so its generated meta-object code has to be included here, after the class
// definition.
QTEST_GUILESS_MAIN(TestDayLog)
#include "tst_DayLog.moc"
