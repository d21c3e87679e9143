// The day log in a temporary working folder with the clock set by the test: continuation,
// minute marks, the write at close, the day change, unreadable files and failing writes.
#include "DayCount.h"
#include "DayLog.h"
#include "Errors.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Cardwyn;

namespace {

void putFile(const QString &path, const QByteArray &bytes) {
    QVERIFY(writeFile(path, bytes));
}

QByteArray crlf(const QStringList &lines) {
    return TextFile::encodeLines(lines);
}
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
    void linesAreWrittenByteForByte();
    void byteOrderMarkedLogIsMovedAsideNotRewritten_data();
    void byteOrderMarkedLogIsMovedAsideNotRewritten();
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

private:
    void setNow(const QDate &date, const QTime &time) { FNow = QDateTime(date, time, Qt::UTC); }
    QString path(const QString &name) const { return FFolder + QLatin1Char('/') + name; }
    QString today() const { return DayCount::dayLogName(DayCount::fromDateTime(FNow)); }

    std::unique_ptr<QTemporaryDir> FTemp;
    QString FFolder;
    QDateTime FNow;
};

void TestDayLog::init() {
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    // Open to every user, so that steps run as "nobody" can reach the folder.
    QVERIFY(::chmod(QFile::encodeName(FTemp->path()).constData(), 0777) == 0);
    FFolder = FTemp->path() + QStringLiteral("/logs");
    QVERIFY(QDir().mkdir(FFolder));
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    setNow(QDate(2016, 3, 7), QTime(12, 0, 30));
    Clock::setSource([this] { return FNow; });
}

void TestDayLog::cleanup() {
    Clock::setSource({});
    ::chmod(QFile::encodeName(FFolder).constData(), 0777);
    FTemp.reset();
}

void TestDayLog::startContinuesTodaysFileAtTheNextMinuteMark() {
    putFile(path("2016-03-07_rx_data.txt"), "A\r\nB\r\n");
    TDayLog log(FFolder);
    log.open();
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    QCOMPARE(log.logDay(), 42436);
    QCOMPARE(log.lines().toStringList(), QStringList({"A", "B"}));

    const QStringList received{"Position  : x", "UTC Time  : 12:01:00 07.03.16"};
    for (const QString &line : received) {
        log.append(line);
        log.minuteMark(line, true);
    }
    QCOMPARE(fileBytes(path(log.logFileName())), crlf(QStringList({"A", "B"}) + received));
    QVERIFY(!log.failing());
}

void TestDayLog::immediateCloseWritesAnEmptyFile() {
    TDayLog log(FFolder);
    log.open();
    QVERIFY(!QFile::exists(path(today())));
    log.close(true);
    QVERIFY(QFile::exists(path(today())));
    QCOMPARE(fileBytes(path(today())), QByteArray());
}

void TestDayLog::noWriteWhileUncheckedThenTheCatchUpWriteHoldsEverything() {
    TDayLog log(FFolder);
    log.open();
    QStringList all;
    for (int minute = 1; minute <= 10; ++minute) {
        const QString line =
            QStringLiteral("UTC Time  : 12:%1:00 07.03.16").arg(minute, 2, 10, QLatin1Char('0'));
        all << QStringLiteral("PDOP      :  2") << line;
        log.append(all[all.size() - 2]);
        log.minuteMark(all[all.size() - 2], false);
        log.append(line);
        log.minuteMark(line, false);
    }
    QVERIFY(!QFile::exists(path(today())));

    const QString mark = QStringLiteral("UTC Time  : 12:11:00 07.03.16");
    log.append(mark);
    log.minuteMark(mark, true);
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
    QCOMPARE(log.lines().count(), 0);
}

void TestDayLog::linesAreWrittenByteForByte() {
    TDayLog log(FFolder);
    log.open();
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
    QCOMPARE(again.lines().toStringList(),
             QStringList({"", "lone", "CR", "lone", "LF", QStringLiteral("high \xE9\xFF bytes"), "x", ""}));
}

void TestDayLog::byteOrderMarkedLogIsMovedAsideNotRewritten_data() {
    QTest::addColumn<QByteArray>("earlier");
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                         "e\r\nlast without terminator");
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "A\0\r\0\n\0\xFF\xFE",
                                             10);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF"
                                             "\0A\0\r\0\n",
                                             8);
}

void TestDayLog::byteOrderMarkedLogIsMovedAsideNotRewritten() {
    QFETCH(QByteArray, earlier);
    putFile(path(today()), earlier);
    TDayLog log(FFolder);
    log.open();
    // Decoded and written back in the ANSI code page, such a file would lose bytes.
    QCOMPARE(log.lines().count(), 0);
    QCOMPARE(fileBytes(path(today())), earlier);

    const QString mark = QStringLiteral("UTC Time  : 12:01:00 07.03.16");
    log.append(mark);
    log.minuteMark(mark, true);
    QVERIFY2(!log.failing(), qPrintable(log.failure()));
    QCOMPARE(fileBytes(path(today())), crlf({mark}));
    QCOMPARE(fileBytes(path(today()) + QStringLiteral(".unreadable-1")), earlier);
    QCOMPARE(log.stats().movedAside, 1);
}

void TestDayLog::closingTwiceWritesOnce() {
    putFile(path(today()), "A\r\n");
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("B"));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\nB\r\n"));
    const qint64 written = log.stats().bytesWritten;
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\nB\r\n"));
    QCOMPARE(log.stats().bytesWritten, written);
}

void TestDayLog::dayChangeWritesTheOldDaysLinesToTheOldFile() {
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59, 500));
    TDayLog log(FFolder);
    log.open();
    const QStringList before{"UTC Time  : 23:59:00 07.03.16", "Position  : a",
                             "UTC Time  : 23:59:59 07.03.16"};
    for (const QString &line : before) {
        log.append(line);
        log.minuteMark(line, true);
        log.checkDay(true);
    }
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), crlf(before.first(1)));

    // The first line after midnight by the computer's clock, without a minute mark.
    setNow(QDate(2016, 3, 8), QTime(0, 0, 0, 300));
    const QString first = QStringLiteral("Position  : b");
    log.append(first);
    log.minuteMark(first, true);
    log.checkDay(true);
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
    QVERIFY(!QFile::exists(path("2016-03-07_rx_data.txt")));
}

void TestDayLog::dayChangeWhoseOldWriteFailsKeepsTheLinesPending() {
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
    TDayLog log(FFolder);
    log.open();
    const QString old = QStringLiteral("UTC Time  : 23:59:59 07.03.16");
    log.append(old);

    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    setNow(QDate(2016, 3, 8), QTime(0, 0, 1));
    const QString next = QStringLiteral("UTC Time  : 00:00:01 08.03.16");
    {
        TUnprivileged nobody;
        log.append(next);
        log.checkDay(true);
    }
    QCOMPARE(log.pendingDays(), 1);
    QVERIFY(log.failing());
    QVERIFY(log.failure().contains(path("2016-03-07_rx_data.txt")));
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-08_rx_data.txt"));

    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    const QString mark = QStringLiteral("UTC Time  : 00:01:00 08.03.16");
    log.append(mark);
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
    log.append(QStringLiteral("C"));
    log.checkDay(false);
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    log.append(QStringLiteral("UTC Time  : 23:59:00 07.03.16"));
    log.minuteMark(QStringLiteral("UTC Time  : 23:59:00 07.03.16"), true);
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")),
             QByteArray("A\r\nB\r\nUTC Time  : 23:59:00 07.03.16\r\n"));
}

void TestDayLog::clockSetBackToAPendingDayContinuesThoseLines() {
    setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("one"));
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
    {
        TUnprivileged nobody;
        setNow(QDate(2016, 3, 8), QTime(0, 0, 1));
        log.append(QStringLiteral("two"));
        log.checkDay(true);
        setNow(QDate(2016, 3, 7), QTime(23, 59, 59));
        log.append(QStringLiteral("three"));
        log.checkDay(true);
    }
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0777) == 0);
    QCOMPARE(log.logFileName(), QStringLiteral("2016-03-07_rx_data.txt"));
    log.append(QStringLiteral("four"));
    log.close(true);
    QCOMPARE(fileBytes(path("2016-03-07_rx_data.txt")), crlf({"one", "two", "four"}));
    QCOMPARE(fileBytes(path("2016-03-08_rx_data.txt")), crlf({"three"}));
}

void TestDayLog::unreadableFileIsMovedAsideBeforeTheFirstWrite() {
    const QByteArray earlier("A\r\nB\r\n");
    putFile(path(today()), earlier);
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
    QVERIFY(QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(fileBytes(aside), earlier);
}

void TestDayLog::unreadableFileReadableLaterIsPrepended() {
    putFile(path(today()), "A\r\nB\r\n");
    QVERIFY(QFile::setPermissions(path(today()), QFileDevice::Permissions()));
    TDayLog log(FFolder);
    {
        TUnprivileged nobody;
        log.open();
    }
    QCOMPARE(log.lines().count(), 0);
    log.append(QStringLiteral("C"));
    QVERIFY(QFile::setPermissions(path(today()), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("A\r\nB\r\nC\r\n"));
    QVERIFY(!QFile::exists(path(today()) + QStringLiteral(".unreadable-1")));
}

void TestDayLog::movingAsideNeverOverwritesAnEarlierBackup() {
    // A folder under the day log's name cannot be read as a file either.
    QVERIFY(QDir(FFolder).mkdir(today()));
    putFile(path(today()) + "/inside.txt", "kept");
    putFile(path(today()) + ".unreadable-1", "older backup");
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("new"));
    log.close(true);
    QCOMPARE(fileBytes(path(today())), QByteArray("new\r\n"));
    QCOMPARE(fileBytes(path(today()) + ".unreadable-1"), QByteArray("older backup"));
    QCOMPARE(fileBytes(path(today()) + ".unreadable-2/inside.txt"), QByteArray("kept"));
}

void TestDayLog::failedMinuteMarkKeepsTheListAndSucceedsAtTheNextMark() {
    putFile(path(today()), "A\r\n");
    TDayLog log(FFolder);
    int statusChanges = 0;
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
    TDayLog log(FFolder);
    log.open();
    log.append(QStringLiteral("kept"));
    QVERIFY(::chmod(QFile::encodeName(FFolder).constData(), 0555) == 0);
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
    QCOMPARE(log.logFilePath(), QFileInfo(path(today())).absoluteFilePath());
}

QTEST_GUILESS_MAIN(TestDayLog)
#include "tst_DayLog.moc"
