// Sealed day logs: written by the real headless monitor over a pseudo-terminal (and, for a
// run of days, by the day log writer under an injected clock), checked by the real
// `Tessmoor --verify`, then altered in every way a person with an editor could.
#include "DayCount.h"
#include "DayLog.h"
#include "FileBytes.h"
#include "ProgramOutput.h"
#include "ProgramRun.h"
#include "PtyPair.h"
#include "SealRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One entry for each record, without its line end. A digest over a record taken from here needs
// the line end put back first, because the chain is computed with it.
QList<QByteArray> sealLines(const QString &path) {
    QList<QByteArray> lines = fileBytes(path).split('\n');
    // The line end of the last record leaves an empty piece behind it, which is not a record.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A status of -1 means that the program did not finish in time and -2 that it crashed, so neither
// can be taken for one of its own exit codes.
struct TVerify {
    int status = -1;
    QList<QList<QByteArray>> rows; // fields of each row after the header (detail unquoted as a whole)
    QByteArray out;
};

// The row's first five fields and the rest (the detail) as one.
QList<QByteArray> csvRow(const QByteArray &line) {
    // Only the first five commas separate fields, so "a,b,c,d,e,f,g" ends in the field "f,g" and
    // commas in the detail do no harm. The line must hold at least five commas. The tests read the
    // log's name at 0, the verdict at 1, length and digest at 2 and 3, the write concerned at 4
    // and the detail at 5.
    QList<QByteArray> fields;
    qsizetype at = 0;
    for (int i = 0; i < 5; ++i) {
        const qsizetype comma = line.indexOf(',', at);
        fields << line.mid(at, comma - at);
        at = comma + 1;
    }
    fields << line.mid(at);
    return fields;
}

TVerify verify(const QStringList &paths) {
    QProcess p;
    p.start(QStringLiteral(TESSMOOR_EXE), QStringList{QStringLiteral("--verify")} + paths);
    TVerify v;
    // Leaves the status at -1 and the rows empty, so a caller must check one of them before it
    // indexes a row.
    if (!p.waitForFinished(20000))
        return v;
    v.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    v.out = p.readAllStandardOutput();
    const QList<QByteArray> lines = v.out.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            v.rows << csvRow(lines[i]);
    return v;
}

QString dayName(const QDate &date) {
    return date.toString(Qt::ISODate) + QStringLiteral("_rx_data.txt");
}
} // namespace

// One day is sealed by the real monitor in initTestCase and then serves as the master: the
// alteration test works on copies of it, and the remaining tests write their own folders. One
// process object runs the monitor for all of them, so a run must be stopped before the next one
// starts.
class TestSeals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void everyWriteOfTheMonitorGivesOneRecordThatSha256sumConfirms();
    void eachAlterationIsNamed_data();
    void eachAlterationIsNamed();
    void bytesAfterTheLastRecordAreExplainedByTheNextRun_data();
    void bytesAfterTheLastRecordAreExplainedByTheNextRun();
    void aRunOfDaysIsOneChainAndAMissingDayBreaksIt_data();
    void aRunOfDaysIsOneChainAndAMissingDayBreaksIt();

private:
    // Runs the headless monitor on a pseudo-terminal into `folder` and sends `bytes`.
    bool startMonitor(TPtyPair &pty, const QString &folder, const QStringList &more = {});
    bool send(TPtyPair &pty, const QByteArray &bytes);
    bool waitForError(const QString &text, int timeoutMs = 5000);
    int stopMonitor(int signal);
    QByteArray lines(const QString &start, const QString &duration);
    // Three days written by the day log writer with the clock set to each.
    void writeDays(const QString &folder, const QList<QDate> &days);

    QTemporaryDir FTemp;
    QString FSealed; // one day written and sealed by the monitor
    // The whole standard error of the first run, kept apart because the next start clears FError.
    QString FStopLine;
    QString FEvents; // what the --on-event program was given
    QProcess FMonitor;
    // Standard error of the current run: emptied at the start, added to while waiting, completed
    // after the end.
    QString FError;
};

void TestSeals::initTestCase() {
    QVERIFY(FTemp.isValid());
    FSealed = FTemp.filePath(QStringLiteral("sealed"));
    QVERIFY(QDir().mkpath(FSealed));
    // Has to outlive the monitor, which holds the other end as its port, so it is declared here
    // and not in an inner scope.
    TPtyPair pty;
    QVERIFY(pty.isValid());
    // The digests sent away as a user's one-line script would: each event appended to a file.
    FEvents = FTemp.filePath(QStringLiteral("events.txt"));
    const QString script = FTemp.filePath(QStringLiteral("on-event.sh"));
    // Each event becomes one line, its name and then its detail. The doubled backslash leaves the
    // line end for the shell's printf to make.
    QVERIFY(writeFile(script, "#!/bin/sh\nprintf '%s %s\\n' \"$CARDWYN_EVENT\" \"$CARDWYN_DETAIL\" >> " +
                                  QFile::encodeName(FEvents) + "\n"));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(startMonitor(pty, FSealed, {QStringLiteral("--on-event"), script}));
    // Six minutes of data, for six minute marks and so at least six writes before the close.
    QVERIFY(send(pty, lines(QStringLiteral("2016-03-07T12:00:00"), QStringLiteral("6m"))));
    // SIGTERM is the orderly end: the monitor exits with 0 and its last record says "stop".
    QCOMPARE(stopMonitor(SIGTERM), 0);
    FStopLine = FError;
}

void TestSeals::cleanup() {
    // Runs after each test, also one that returned early at a failed check. QProcess refuses to
    // start again while its program is still running, so one failure would otherwise spread to the
    // tests after it.
    if (FMonitor.state() != QProcess::NotRunning) {
        FMonitor.kill();
        FMonitor.waitForFinished(5000);
    }
    Clock::setSource({});
}

bool TestSeals::startMonitor(TPtyPair &pty, const QString &folder, const QStringList &more) {
    // Settings and data go to folders under FTemp, so the tester's own are neither read nor
    // changed.
    QProcessEnvironment env =
        TestPrograms::environment(TestPrograms::TDisplay::None, FTemp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FTemp.filePath(QStringLiteral("data")));
    FMonitor.setProcessEnvironment(env);
    FError.clear();
    FMonitor.start(QStringLiteral(CARDWYN_EXE),
                   QStringList{QStringLiteral("--headless"), QStringLiteral("--port"), pty.slavePath(),
                               QStringLiteral("--log-dir"), folder} +
                       more);
    // True only once the monitor has reported its port open. Bytes sent before that could be lost,
    // so callers send after this returns.
    return waitForError(QStringLiteral("opened"));
}

bool TestSeals::waitForError(const QString &text, int timeoutMs) {
    return waitForStandardError(FMonitor, FError, text, timeoutMs);
}

bool TestSeals::send(TPtyPair &pty, const QByteArray &bytes) {
    return pty.deliver(bytes, 100);
}

int TestSeals::stopMonitor(int signal) {
    const int status = TestPrograms::endWith(FMonitor, signal);
    // The closing report is written as the monitor ends, so the rest is read only after the end.
    // The journal checks rely on this.
    FError += QString::fromLocal8Bit(FMonitor.readAllStandardError());
    return status;
}

// A generator that fails or takes too long is not reported here; the caller then gets empty or
// incomplete bytes.
QByteArray TestSeals::lines(const QString &start, const QString &duration) {
    QProcess rxgen;
    rxgen.start(QStringLiteral(RXGEN_EXE), {QStringLiteral("--start"), start, QStringLiteral("--duration"),
                                            duration, QStringLiteral("--out"), QStringLiteral("-")});
    rxgen.waitForFinished(10000);
    return rxgen.readAllStandardOutput();
}

// The same sample is used for each day. Which file it lands in follows from the injected clock,
// not from the 2016 date inside the lines.
void TestSeals::writeDays(const QString &folder, const QList<QDate> &days) {
    const QByteArray sample = lines(QStringLiteral("2016-03-07T12:00:00"), QStringLiteral("3m"));
    for (const QDate &day : days) {
        // Noon leaves ample room: at 140 ms a line it would take over 300,000 lines to reach
        // midnight and spill into the next day's file.
        QDateTime now(day, QTime(12, 0), Qt::UTC);
        // Captured by reference, so each step of the local time below also moves the clock that
        // the log sees.
        Clock::setSource([&now] { return now; });
        // A new writer for each day, so the link to the day before can come only from what is on
        // disk in the folder.
        Cardwyn::TDayLog log(folder);
        log.open();
        for (const QByteArray &line : sample.split('\n')) {
            // Splitting at LF leaves the CR of each line end behind; it is taken off, and the
            // empty piece after the last line is skipped.
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            if (text.isEmpty())
                continue;
            log.append(QByteArrayView(text));
            log.minuteMark(QByteArrayView(text), true);
            now = now.addMSecs(140);
        }
        log.close(true);
    }
    // The last source still refers to a time that went out of scope with the loop, so it must be
    // replaced before anyone asks for the time again.
    Clock::setSource({});
}

void TestSeals::everyWriteOfTheMonitorGivesOneRecordThatSha256sumConfirms() {
    // The monitor names its file by the day on which it runs, not by the date in the data it was
    // sent.
    const QString name = DayCount::dayLogName(UtcNow());
    const QString log = QDir(FSealed).filePath(name);
    const QList<QByteArray> records = sealLines(QDir(FSealed).filePath(Seal::sealNameFor(name)));
    // "in 6 appends and 1 whole writes": one record for each write.
    const QRegularExpression counts(QStringLiteral("in (\\d+) appends and (\\d+) whole writes"));
    // The journal's own count is compared with the seal, so a write without a record shows, and so
    // does a record without a write: 6 appends and 1 whole write need 7 records.
    const QRegularExpressionMatch m = counts.match(FStopLine);
    QVERIFY2(m.hasMatch(), qPrintable(FStopLine));
    QCOMPARE(records.size(), m.captured(1).toInt() + m.captured(2).toInt());
    QVERIFY(records.size() >= 7); // six minute marks and the close
    const QByteArray content = fileBytes(log);
    // The folder was empty before this run, so the first record has nothing to follow.
    QByteArray prev = Seal::NoPrevious;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto r = Seal::parseRecord(records[i]);
        QVERIFY2(r, records[i].constData());
        // Must come before the prefix is taken, since first() may not be asked for more bytes than
        // there are.
        QVERIFY(r->bytes <= content.size());
        // The digest covers the log from its first byte up to the length in the record, not just
        // the part added by that write. Earlier records therefore still hold after the log has
        // grown.
        QCOMPARE(r->sha256,
                 QCryptographicHash::hash(content.first(r->bytes), QCryptographicHash::Sha256).toHex());
        QCOMPARE(r->prev, prev);
        // The next record must carry the digest of this one as a line, with the line end that
        // sealLines took off.
        prev = QCryptographicHash::hash(records[i] + '\n', QCryptographicHash::Sha256).toHex();
    }
    // The last record reaches the end of the file, so no byte is left unsealed.
    QCOMPARE(Seal::parseRecord(records.last())->bytes, content.size());
    QCOMPARE(Seal::parseRecord(records.last())->at, QByteArray("stop"));
    // The head left the box: the journal names the day, its length and both digests.
    const auto last = Seal::parseRecord(records.last());
    // After the loop, prev holds the digest of the last record, which is the chain value the
    // journal has to name. The English locale groups the digits, so 12345 bytes would read "12,345
    // bytes".
    QVERIFY2(FStopLine.contains(QStringLiteral("sealed %1: ").arg(name) +
                                QLocale(QLocale::English).toString(last->bytes) +
                                QStringLiteral(" bytes, sha256 ") + QString::fromLatin1(last->sha256) +
                                QStringLiteral(", chain ") + QString::fromLatin1(prev)),
             qPrintable(FStopLine));
    // Said once: in the journal's own words, not again as an event line.
    QCOMPARE(FStopLine.count(QStringLiteral("sealed %1: ").arg(name)), 1);
    QVERIFY2(!FStopLine.contains(QStringLiteral("Event sealed")), qPrintable(FStopLine));
    // The same text reached the event program before the monitor ended.
    const QByteArray sent = fileBytes(FEvents);
    // Steps over the seven characters of "sealed " to the text behind it, which runs to the end of
    // that line.
    const qsizetype at = FStopLine.indexOf(QStringLiteral("sealed ")) + 7;
    const QString detail = FStopLine.mid(at, FStopLine.indexOf(u'\n', at) - at);
    QVERIFY2(sent.contains("sealed " + detail.toUtf8() + '\n'), sent.constData());
    const TVerify v = verify({FSealed});
    QCOMPARE(v.status, 0);
    // A folder gives one row for each day, not one for each file: the seal beside the log has none
    // of its own.
    QCOMPARE(v.rows.size(), 1);
    QCOMPARE(v.rows[0][0], name.toLatin1());
    QCOMPARE(v.rows[0][1], QByteArray("intact"));
    QCOMPARE(v.rows[0][2].toLongLong(), content.size());
    QCOMPARE(v.rows[0][3], QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

void TestSeals::eachAlterationIsNamed_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detailHolds");
    QTest::newRow("one byte changed in the middle") << "byte" << QByteArray("altered") << 1 << "differs";
    // Told apart from "altered" because the log is now shorter than its last record says.
    QTest::newRow("the last line removed") << "cut" << QByteArray("truncated") << 1 << "ends at byte";
    QTest::newRow("a line appended by hand") << "append" << QByteArray("extended") << 1 << "someone else";
    // The length still agrees here, so only the digest can give it away.
    QTest::newRow("rewritten with the same length") << "rewrite" << QByteArray("altered") << 1 << "differs";
    QTest::newRow("a seal record removed") << "record" << QByteArray("altered") << 1 << "does not follow";
    // A log without a seal is reported but is not a failure, hence status 0.
    QTest::newRow("no seal") << "unseal" << QByteArray("unsealed") << 0 << "";
    // A name given that is no file at all: nothing of it, and no seal, remains.
    QTest::newRow("neither log nor seal") << "gone" << QByteArray("unsealed") << 1 << "no seal either";
    QTest::newRow("a pipe under the log's name")
        << "pipe" << QByteArray("altered") << 1 << "cannot be read: It is not a regular file.";
}

void TestSeals::eachAlterationIsNamed() {
    QFETCH(QString, change);
    QFETCH(QByteArray, verdict);
    QFETCH(int, status);
    QFETCH(QString, detailHolds);
    // A folder for each change, so a row starts from a fresh copy and the master stays as the
    // monitor left it.
    const QString folder = FTemp.filePath(QStringLiteral("altered-") + change);
    QVERIFY(QDir().mkpath(folder));
    const QString name = DayCount::dayLogName(UtcNow());
    const QString log = QDir(folder).filePath(name), seal = QDir(folder).filePath(Seal::sealNameFor(name));
    QVERIFY(QFile::copy(QDir(FSealed).filePath(name), log));
    QVERIFY(QFile::copy(QDir(FSealed).filePath(Seal::sealNameFor(name)), seal));
    QByteArray content = fileBytes(log);
    const qsizetype middle = content.size() / 2;
    if (change == u"byte") {
        // A 5 becomes a 6 and anything else becomes a 5, so the byte is sure to differ from what
        // it was.
        content[middle] = content[middle] == '5' ? '6' : '5';
    } else if (change == u"cut") {
        // The search starts three bytes from the end to pass over the final CR LF. In
        // "ab\r\ncd\r\n", 8 bytes long, it finds the one at 2, and 8 - 2 - 2 = 4 bytes go, leaving
        // "ab\r\n".
        content.chop(content.size() - content.lastIndexOf("\r\n", content.size() - 3) - 2);
    } else if (change == u"append") {
        // A complete, believable line, but it lies beyond the length that the last record covers.
        content += "UTC Time  : 12:07:00 07/03/16\r\n";
    } else if (change == u"rewrite") {
        // Every "3D" a "2D": the same length, another story.
        content.replace("3D", "2D");
    } else if (change == u"record") {
        QList<QByteArray> records = sealLines(seal);
        // Taken from the middle, so that a record remains behind the hole: of 7 the fourth goes,
        // and the fifth then names a digest that is not the third's. The log itself stays as it
        // was.
        records.removeAt(records.size() / 2);
        QVERIFY(writeFile(seal, records.join('\n') + '\n'));
    } else if (change == u"unseal") {
        QVERIFY(QFile::remove(seal));
    }
    // These two must not write the content back, or there would be a regular log again. The other
    // changes do, even where the content is the same.
    if (change == u"gone")
        QVERIFY(QFile::remove(seal) && QFile::remove(log));
    else if (change == u"pipe")
        QVERIFY(QFile::remove(log) && ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
    else
        QVERIFY(writeFile(log, content));
    // The log is named directly rather than by its folder, so even one that is gone has a row to
    // report on.
    const TVerify v = verify({log});
    QCOMPARE(v.status, status);
    QCOMPARE(v.rows.size(), 1);
    QCOMPARE(v.rows[0][1], verdict);
    QVERIFY2(v.rows[0][5].contains(detailHolds.toUtf8()), v.out.constData());
    // An alteration names the write whose record no longer holds.
    if (verdict == "altered" || verdict == "truncated")
        QVERIFY2(!v.rows[0][4].isEmpty(), v.out.constData());
}

// The signal decides how the first run ends and also which of the two situations the test then
// sets up on disk.
void TestSeals::bytesAfterTheLastRecordAreExplainedByTheNextRun_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("verified"); // what --verify says of the extended log
    QTest::addColumn<QString>("why");         // what the next run's first record says
    QTest::addColumn<bool>("warned");         // and whether its log warns of it
    // The kill came after the last write and before its record.
    QTest::newRow("killed between a write and its record")
        << int(SIGKILL) << -2 << QByteArray("stopped between a write and its record")
        << QStringLiteral("the run before wrote them and stopped before their record") << false;
    // The monitor closed the day in order; an editor added a line afterwards.
    QTest::newRow("a line added after the close")
        << int(SIGTERM) << 0 << QByteArray("the last record closed the day (stop)")
        << QStringLiteral("added after the day was closed (at=stop), not by the monitor") << true;
}

void TestSeals::bytesAfterTheLastRecordAreExplainedByTheNextRun() {
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QByteArray, verified);
    QFETCH(QString, why);
    QFETCH(bool, warned);
    // The signal's number keeps the folders of the two rows apart; a day left from the other row
    // would be continued.
    const QString folder = FTemp.filePath(QStringLiteral("extended-%1").arg(signal));
    QVERIFY(QDir().mkpath(folder));
    const QString name = DayCount::dayLogName(UtcNow());
    const QString log = QDir(folder).filePath(name);
    const QString seal = QDir(folder).filePath(Seal::sealNameFor(name));
    {
        // The scope closes this pair before the second run opens its own.
        TPtyPair pty;
        QVERIFY(pty.isValid());
        QVERIFY(startMonitor(pty, folder));
        QVERIFY(send(pty, lines(QStringLiteral("2016-03-07T12:00:00"), QStringLiteral("3m"))));
        QCOMPARE(stopMonitor(signal), status);
    }
    QList<QByteArray> records = sealLines(seal);
    // One record may be dropped below, and at least one must remain for the next run to follow.
    QVERIFY(records.size() >= 2);
    if (signal == SIGKILL) {
        // A kill cannot be timed to fall exactly between a write and its record, so that state is
        // made afterwards: without its last record the seal ends before the log does.
        records.removeLast();
        QVERIFY(writeFile(seal, records.join('\n') + '\n'));
    } else {
        QVERIFY(writeFile(log, fileBytes(log) + "Position  : added by hand\r\n"));
    }
    // Taken before the next run, which adds records of its own and so changes the verdict.
    const TVerify before = verify({folder});
    QCOMPARE(before.rows.value(0).value(1), QByteArray("extended"));
    QVERIFY2(before.rows[0][5].contains(verified), before.out.constData());

    TPtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(startMonitor(pty, folder));
    // Goes on at 12:03, where the three minutes of the first run ended.
    QVERIFY(send(pty, lines(QStringLiteral("2016-03-07T12:03:00"), QStringLiteral("2m"))));
    QCOMPARE(stopMonitor(SIGTERM), 0);
    // A stop between write and record is noted only in the seal; lines added after an orderly
    // close are also announced in the journal.
    QCOMPARE(FError.contains(why), warned);
    const QList<QByteArray> after = sealLines(seal);
    // Makes sure that the index used below, the first place after the old records, exists.
    QVERIFY(after.size() > records.size());
    // The next run's first record follows the last one on disk and says what it found.
    const auto first = Seal::parseRecord(after[records.size()]);
    QVERIFY(first);
    QCOMPARE(first->prev, Seal::lineDigest(records.last()));
    QVERIFY2(first->why.contains(why), qPrintable(first->why));
    const TVerify v = verify({folder});
    // The new records cover the extra bytes too, so the log is intact again. The account of where
    // those bytes came from stays in the seal.
    QCOMPARE(v.status, 0);
    QCOMPARE(v.rows.value(0).value(1), QByteArray("intact"));
}

// With log and seal both gone, the middle day has no row and the break shows at the day after it.
// With only the log gone, its seal still gives a row, "truncated", and still holds the digest that
// the third day follows, so that day stays intact.
void TestSeals::aRunOfDaysIsOneChainAndAMissingDayBreaksIt_data() {
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QList<QByteArray>>("verdicts");
    QTest::addColumn<int>("status");
    QTest::newRow("all three days") << "" << QList<QByteArray>{"intact", "intact", "intact"} << 0;
    QTest::newRow("the middle day deleted") << "both" << QList<QByteArray>{"intact", "chain-broken"} << 1;
    QTest::newRow("the middle day's log deleted")
        << "log" << QList<QByteArray>{"intact", "truncated", "intact"} << 1;
}

void TestSeals::aRunOfDaysIsOneChainAndAMissingDayBreaksIt() {
    QFETCH(QString, remove);
    QFETCH(QList<QByteArray>, verdicts);
    QFETCH(int, status);
    const QString folder = FTemp.filePath(QStringLiteral("days-") + remove);
    QVERIFY(QDir().mkpath(folder));
    // A fixed date, possible because the clock is injected; the texts checked below can then name
    // 2026-12-15 outright.
    const QDate first(2026, 12, 14);
    writeDays(folder, {first, first.addDays(1), first.addDays(2)});
    const QString middle = QDir(folder).filePath(dayName(first.addDays(1)));
    // Each day's first record names the day before and carries its last record's digest.
    const auto third = Seal::parseRecord(
        sealLines(QDir(folder).filePath(Seal::sealNameFor(dayName(first.addDays(2))))).first());
    QCOMPARE(third->after, QByteArray("2026-12-15"));
    // The chain runs across files: the first record of a day carries the digest of the last record
    // in the seal of the day before. This is checked before anything is removed.
    QCOMPARE(third->prev,
             Seal::lineDigest(
                 sealLines(QDir(folder).filePath(Seal::sealNameFor(dayName(first.addDays(1))))).last()));
    if (!remove.isEmpty())
        QVERIFY(QFile::remove(middle));
    if (remove == u"both")
        QVERIFY(QFile::remove(QDir(folder).filePath(Seal::sealNameFor(dayName(first.addDays(1))))));
    // Given the folder and not the files, so the missing day has to be noticed from the seals that
    // remain.
    const TVerify v = verify({folder});
    QCOMPARE(v.status, status);
    QList<QByteArray> got;
    for (const auto &row : v.rows)
        got << row[1];
    // Compared as a list, so the number of rows and their order by day count as well.
    QCOMPARE(got, verdicts);
    if (remove == u"both")
        QVERIFY2(v.rows[1][5].contains("2026-12-15, is missing"), v.out.constData());
}

QTEST_GUILESS_MAIN(TestSeals)
#include "tst_Seals.moc"
