/*
 * Checks day logs against their seals, whose records each give a length of the log and the SHA-256
 * of its content up to there. verifyDayLog() first reads the records and tests that each follows
 * the one before, then hashes the log once, comparing at every recorded length, and last picks a
 * state from what it found. The link to an earlier day's seal is looked at only when the day's own
 * records and content agree. verifyPaths() turns folders into day logs and checks them on several
 * threads; sealAlarm() and verifyCsv() report the verdicts.
 */
#include "SealCheck.h"

#include "DayTable.h"
#include "SealRecord.h"
#include "TextReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace Tessmoor {

namespace {
// A day's seal is some 1,500 records of 200 bytes; one far larger is no seal of ours.
constexpr qint64 MaxSealBytes = qint64(64) << 20;
// The log is hashed in pieces of at most this size, so memory use does not grow with the log.
constexpr qint64 ReadPiece = qint64(1) << 20;

struct TSealFile {
    QList<QByteArray> lines; // whole lines, without LF
    bool cutEnd = false;     // the last line had no LF: a record cut by a stop mid-write
};

// Returns nothing and sets `why` when the seal cannot be read; otherwise `why` is left alone.
std::optional<TSealFile> readSeal(const QString &path, QString &why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    // Tested before readAll(), so that an oversized file is never loaded.
    if (file.size() > MaxSealBytes) {
        why = QStringLiteral("the seal is larger than %1 bytes").arg(MaxSealBytes);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, and such a part would otherwise pass for
    // a shorter seal.
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return std::nullopt;
    }
    TSealFile seal;
    // "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. "a\nb" drops the "b" and
    // sets cutEnd. An empty file still gives one empty piece, so last() has something to look at
    // and the seal ends up with no lines.
    seal.lines = bytes.split('\n');
    // split() leaves what follows the last LF as the last piece: empty for a whole file.
    seal.cutEnd = !seal.lines.last().isEmpty();
    seal.lines.removeLast();
    return seal;
}

// Empty when the log's name has no seal name; verifyDayLog() then treats the log as unsealed.
QString sealPathFor(const QString &logPath) {
    const QFileInfo info(logPath);
    const QString name = Seal::sealNameFor(info.fileName());
    return name.isEmpty() ? QString() : info.dir().filePath(name);
}

// The chain from this seal's first record to the seal of the day it names.
QString chainProblem(const QString &logPath, const Seal::TRecord &first) {
    // Returns the problems joined in one text, or an empty one when the link holds. Only one step
    // back is taken: the earlier seal's lines are digested, but neither its own records nor its
    // log are checked here.
    const QFileInfo info(logPath);
    const QDir folder = info.dir();
    const QDate day = Seal::dateOfName(info.fileName());
    // Seals dated between the day followed and this one were not there when this day began.
    const QDate after = first.after == Seal::NoPrevious
                            ? QDate()
                            : QDate::fromString(QString::fromLatin1(first.after), Qt::ISODate);
    QStringList between;
    for (const QString &name :
         folder.entryList({QStringLiteral("*_rx_data.seal")}, QDir::Files, QDir::Name)) {
        // Both bounds are left out: when day 10 follows day 7, seals of days 8 and 9 are listed,
        // but not 7 or 10 themselves. When no day is followed, every earlier seal in the folder is
        // listed.
        const QDate d = Seal::dateOfName(name);
        if (d.isValid() && d < day && (!after.isValid() || after < d))
            between << d.toString(Qt::ISODate);
    }
    QStringList problems;
    if (!between.isEmpty())
        problems << QStringLiteral("%1 sealed in the folder but not in the chain (this day follows %2)")
                        .arg(between.join(QStringLiteral(", ")),
                             after.isValid() ? after.toString(Qt::ISODate) : QStringLiteral("no day"));
    // An invalid date means either that the record says it follows no day, which is no problem in
    // itself, or that its date does not parse. Either way there is no earlier seal to open.
    if (!after.isValid()) {
        if (first.after != Seal::NoPrevious)
            problems << QStringLiteral("the first record names no day it follows");
        return problems.join(QStringLiteral("; "));
    }
    const QString beforeName = after.toString(Qt::ISODate) + QStringLiteral("_rx_data.seal");
    QString why;
    if (!folder.exists(beforeName)) {
        problems << QStringLiteral("the day it follows, %1, is missing").arg(after.toString(Qt::ISODate));
        return problems.join(QStringLiteral("; "));
    }
    const auto before = readSeal(folder.filePath(beforeName), why);
    if (!before || before->lines.isEmpty()) {
        problems << QStringLiteral("the seal of %1, the day it follows, %2")
                        .arg(after.toString(Qt::ISODate), before ? QStringLiteral("holds no record") : why);
        return problems.join(QStringLiteral("; "));
    }
    if (Seal::lineDigest(before->lines.last()) != first.prev) {
        // The last record did not match, so look for an earlier one that does. A match at index 2
        // of 5 lines is reported as record 3 of 5.
        qsizetype followed = -1;
        for (qsizetype i = 0; i < before->lines.size(); ++i)
            if (Seal::lineDigest(before->lines[i]) == first.prev)
                followed = i;
        if (followed >= 0)
            problems << QStringLiteral(
                            "it follows record %1 of %2 of %3: the records after it came later (the "
                            "clock set back, or %3 continued after this day began)")
                            .arg(followed + 1)
                            .arg(before->lines.size())
                            .arg(after.toString(Qt::ISODate));
        else
            problems << QStringLiteral("its first record does not follow the last record of %1 (that day was "
                                       "replaced, or its seal changed)")
                            .arg(after.toString(Qt::ISODate));
    }
    return problems.join(QStringLiteral("; "));
}

// The bytes after the last record: whole lines as the monitor writes them, or not.
bool wholeLines(QFile &file, qint64 from) {
    // Only the last two bytes of the file are looked at, which must be CR LF. This moves the read
    // position, so it is called after the hashing is over.
    if (!file.seek(file.size() - 2))
        return false;
    return from < file.size() && file.read(2) == "\r\n";
}
} // namespace

// The words stand in the CSV's seal column and in the alarm text, so a changed word changes both.
QString sealStateName(TSealState state) {
    switch (state) {
    case TSealState::Intact:
        return QStringLiteral("intact");
    case TSealState::Altered:
        return QStringLiteral("altered");
    case TSealState::Truncated:
        return QStringLiteral("truncated");
    case TSealState::Extended:
        return QStringLiteral("extended");
    case TSealState::Unsealed:
        return QStringLiteral("unsealed");
    case TSealState::ChainBroken:
        return QStringLiteral("chain-broken");
    }
    return QString();
}

TSealVerdict verifyDayLog(const QString &path) {
    TSealVerdict v;
    v.file = path;
    const QString sealPath = sealPathFor(path);
    // Requires a real file: a folder with the seal's name does not count as a seal.
    const bool sealed = !sealPath.isEmpty() && QFileInfo(sealPath).isFile();

    QString why;
    std::optional<TSealFile> seal;
    QList<Seal::TRecord> records;
    QStringList findings;
    qsizetype badRecord = -1; // the first record that does not read or does not chain
    if (sealed) {
        seal = readSeal(sealPath, why);
        if (!seal) {
            v.state = TSealState::Altered;
            v.detail = QStringLiteral("the seal cannot be read: %1").arg(why);
        } else {
            // Stops at the first record that fails, so `records` holds the unbroken start of the
            // seal and its indexes agree with those of the lines. That start is still compared
            // with the log below.
            for (qsizetype i = 0; i < seal->lines.size() && badRecord < 0; ++i) {
                // A record after the first must carry the digest of the line before it and name no
                // day; the first must name what it follows. The first record's own `prev` is left
                // to chainProblem(), as it refers to another seal.
                const auto r = Seal::parseRecord(seal->lines[i]);
                if (!r) {
                    badRecord = i;
                    findings << QStringLiteral("seal record %1 does not read as a record").arg(i + 1);
                } else if (i > 0 &&
                           (r->prev != Seal::lineDigest(seal->lines[i - 1]) || !r->after.isEmpty())) {
                    badRecord = i;
                    findings << QStringLiteral("seal record %1 does not follow record %2 (a record removed, "
                                               "changed or put in)")
                                    .arg(i + 1)
                                    .arg(i);
                } else if (i == 0 && r->after.isEmpty()) {
                    badRecord = i;
                    findings << QStringLiteral("seal record 1 does not say which day it follows (records "
                                               "removed from the start)");
                } else if (!records.isEmpty() && r->bytes < records.last().bytes) {
                    // Lengths may repeat but not shrink: the hashing below only moves forward and
                    // could never stop at a length already passed.
                    badRecord = i;
                    findings << QStringLiteral("seal record %1 is shorter than the one before").arg(i + 1);
                } else {
                    records << *r;
                }
            }
            // Counts every whole line of the seal, also those from the bad record on.
            v.records = seal->lines.size();
        }
    }

    // The day log, read once: its digest at every record's length and as a whole.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        const QString why = TextReader::existsButIsNoFile(path)
                                ? QString::fromLatin1(TextReader::NoFileReason)
                                : file.errorString();
        // Three cases: a log that is there but cannot be read, one that is gone while its seal
        // remains, and a name with neither. The state below follows the same split when there is a
        // seal: Altered if the path exists, Truncated if not.
        v.detail = QFileInfo::exists(path) ? QStringLiteral("the day log cannot be read: %1").arg(why)
                   : sealed                ? QStringLiteral("the day log is missing; its seal remains")
                                           : QStringLiteral("no such day log, and no seal either");
        v.state = sealed ? (QFileInfo::exists(path) ? TSealState::Altered : TSealState::Truncated)
                         : TSealState::Unsealed;
        // With no content to compare, the first sealed write is already the first one that does
        // not hold.
        if (!records.isEmpty())
            v.firstBadWrite = records.first().time;
        return v;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(ReadPiece, Qt::Uninitialized);
    qint64 done = 0;
    qsizetype next = 0; // the next record to check
    qsizetype mismatch = -1;
    // Loops because several records may have the same length. Only the first mismatch is kept, but
    // `next` moves on regardless, so that after the reading it tells whether the log reached every
    // record's length.
    auto checkAt = [&](qint64 offset) {
        while (next < records.size() && records[next].bytes == offset) {
            if (mismatch < 0 && hash.result().toHex() != records[next].sha256)
                mismatch = next;
            ++next;
        }
    };
    // A record of length 0 is compared with the digest of no bytes, before anything is read.
    checkAt(0);
    for (;;) {
        // Stop at the next record's length, so its digest can be taken there.
        qint64 want = ReadPiece;
        // With records at 300 and 500 bytes, the reads stop at 300 and 500 and then go on in full
        // pieces to the end. If the log has only 450 bytes, the reads give 300, 150 and then
        // nothing, which leaves `next` at the second record.
        if (next < records.size())
            want = std::min<qint64>(want, records[next].bytes - done);
        const qint64 n = want > 0 ? file.read(piece.data(), want) : 0;
        if (n < 0) {
            v.state = TSealState::Altered;
            v.detail = QStringLiteral("the day log cannot be read: %1").arg(file.errorString());
            return v;
        }
        // Nothing read although something was wanted means the end of the file.
        if (n == 0 && want > 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), n));
        done += n;
        checkAt(done);
    }
    v.bytes = done;
    v.sha256 = hash.result().toHex();

    // Comes after the hashing, so that a log without a seal still gets its length and digest.
    if (!sealed) {
        v.state = TSealState::Unsealed;
        return v;
    }
    // The seal could not be read: state and detail were set above, and the log's length and digest
    // are now added to them.
    if (!seal)
        return v;
    // Only a remark in the detail; it does not change the state by itself.
    if (seal->cutEnd)
        findings << QStringLiteral(
            "the seal ends in a record cut short (the monitor stopped while writing it)");

    if (mismatch >= 0) {
        v.state = TSealState::Altered;
        // The content still matched at the record before, so the difference lies after that
        // length. With records at 300, 500 and 800 and the second one failing, the text names
        // bytes 300 to 500. It is prepended to stand ahead of any remarks on the seal.
        const qint64 from = mismatch > 0 ? records[mismatch - 1].bytes : 0;
        v.firstBadWrite = records[mismatch].time;
        findings.prepend(QStringLiteral("the content differs from its seal from byte %1 on: the write at %2 "
                                        "(bytes %1 to %3) no longer matches")
                             .arg(from)
                             .arg(QString::fromLatin1(records[mismatch].time))
                             .arg(records[mismatch].bytes));
    } else if (next < records.size()) {
        // The records whose length the log did reach all matched, or the case above would have
        // been taken; `next` is the first one it falls short of.
        v.state = TSealState::Truncated;
        v.firstBadWrite = records[next].time;
        findings.prepend(QStringLiteral("the day log ends at byte %1, but the write at %2 left %3 bytes")
                             .arg(done)
                             .arg(QString::fromLatin1(records[next].time))
                             .arg(records[next].bytes));
    } else if (badRecord >= 0) {
        v.state = TSealState::Altered;
        // The record out of place, when it reads; else the last one that held.
        const auto bad = Seal::parseRecord(seal->lines[badRecord]);
        // A record can be out of place and still read, for instance when only its link to the line
        // before is wrong; its own time is then the closest one to report.
        v.firstBadWrite = bad ? bad->time : records.isEmpty() ? QByteArray() : records.last().time;
    } else if (records.isEmpty()) {
        // No bad record and none that held: the seal has no whole line at all.
        v.state = TSealState::Altered;
        findings.prepend(QStringLiteral("the seal holds no record"));
    } else {
        // Reached only when every record reads, follows the one before and matches the log, so the
        // first record can be relied on to name the earlier day.
        const QString chain = chainProblem(path, records.first());
        const qint64 sealedBytes = records.last().bytes;
        // The log has at least the last record's length here, so it is either longer or equal.
        // With 800 bytes sealed and 860 read, 60 bytes are reported as extra.
        if (done > sealedBytes) {
            v.state = TSealState::Extended;
            const QByteArray at = records.last().at;
            const bool closed = Seal::closesDay(at);
            // The first explanation that fits is given: an end that is not CR LF, then extra bytes
            // after a closing record, and last a write whose record is missing.
            QString likely;
            if (!wholeLines(file, sealedBytes))
                likely =
                    QStringLiteral("they are no whole lines as the monitor writes them: likely written by "
                                   "someone else");
            else if (closed)
                likely = QStringLiteral("the last record closed the day (%1): likely written by someone else")
                             .arg(QString::fromLatin1(at));
            else
                likely =
                    QStringLiteral("the last record is a %1 write, not a close: likely the monitor stopped "
                                   "between a write and its record")
                        .arg(QString::fromLatin1(at));
            findings.prepend(QStringLiteral("%1 bytes after the last record (%2 bytes at %3); %4")
                                 .arg(done - sealedBytes)
                                 .arg(sealedBytes)
                                 .arg(QString::fromLatin1(records.last().time), likely));
        } else {
            v.state = TSealState::Intact;
        }
        if (!chain.isEmpty()) {
            // Only an otherwise intact day becomes ChainBroken; an extended one keeps its state
            // and has the chain's problem added to the detail.
            if (v.state == TSealState::Intact)
                v.state = TSealState::ChainBroken;
            findings << QStringLiteral("chain broken: %1").arg(chain);
        }
    }
    v.detail = findings.join(QStringLiteral("; "));
    return v;
}

QList<TSealVerdict> verifyPaths(const QStringList &paths) {
    QStringList logs;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Passed on unchecked, so that a path that does not exist gets a verdict of its own from
        // verifyDayLog().
        if (!info.isDir()) {
            logs << path;
            continue;
        }
        const QDir dir(path);
        // A set, so that a day with both log and seal appears once: the seal's name has its five
        // characters ".seal" replaced by ".txt" and then equals the log's.
        QSet<QString> names;
        for (const QString &name : dir.entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files, QDir::Name))
            if (Seal::dateOfName(name).isValid())
                names.insert(name);
        // A seal whose day log is gone is a row of its own.
        for (const QString &name : dir.entryList({QStringLiteral("*_rx_data.seal")}, QDir::Files, QDir::Name))
            if (Seal::dateOfName(name).isValid())
                names.insert(name.chopped(5) + QStringLiteral(".txt"));
        // The set has no order of its own; sorting makes the rows come out the same on every run.
        QStringList sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end());
        for (const QString &name : sorted)
            logs << dir.filePath(name);
    }
    // SHA-256 costs more than the reading: the days are checked side by side, on threads of
    // Qt's own (a thread Qt did not start is adopted at its first Qt call, which on Windows
    // means a watcher thread and its clean-up at the thread's end). The workers only read the
    // names and write their own slots.
    const QStringList &names = logs;
    // Sized before the threads start, so that no element moves while workers write to theirs.
    std::vector<TSealVerdict> verdicts(size_t(names.size()));
    std::atomic<qsizetype> nextLog{0};
    // At least one worker is started even for an empty list; it finds no index to take and ends.
    const int workers = std::max(1, std::min(QThread::idealThreadCount(), int(names.size())));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < workers; ++w) {
        // Each increment of the shared counter hands out one index to one worker, so no log is
        // checked twice and a worker with quick logs simply takes more. The verdicts land in the
        // order of the names, whichever thread finishes first.
        threads.emplace_back(QThread::create([&] {
            for (qsizetype i; (i = nextLog++) < names.size();)
                verdicts[size_t(i)] = verifyDayLog(names.at(i));
        }));
        threads.back()->start();
    }
    // The workers use this function's locals by reference, so every thread must end before the
    // verdicts are moved out and the locals go.
    for (const auto &t : threads)
        t->wait();
    return QList<TSealVerdict>(std::make_move_iterator(verdicts.begin()),
                               std::make_move_iterator(verdicts.end()));
}

TSealAlarm sealAlarm(const QList<TSealVerdict> &verdicts) {
    TSealAlarm alarm;
    QStringList lines;
    for (const TSealVerdict &v : verdicts)
        if (v.state == TSealState::Altered || v.state == TSealState::Truncated ||
            v.state == TSealState::ChainBroken)
            lines << QStringLiteral("%1 %2: %3")
                         .arg(QFileInfo(v.file).fileName(), sealStateName(v.state), v.detail);
    // Intact, extended and unsealed days add no line; with only those, the alarm is returned as it
    // was constructed.
    if (!lines.isEmpty()) {
        alarm.brief = QStringLiteral("ALTERED");
        alarm.details = QStringLiteral("The seal of %1 day log(s) no longer holds (Tessmoor --verify):\n%2")
                            .arg(lines.size())
                            .arg(lines.join(u'\n'));
    }
    return alarm;
}

QByteArray verifyCsv(const QList<TSealVerdict> &verdicts) {
    QByteArray csv = "file,seal,bytes,sha256,first_bad_write,detail\n";
    for (const TSealVerdict &v : verdicts) {
        // The name and the detail go through csvField(), as details can hold commas that would
        // otherwise split the column.
        csv += csvField(QFileInfo(v.file).fileName()).toUtf8() + ',';
        csv += sealStateName(v.state).toLatin1() + ',';
        // A negative length leaves the column empty, while a log of 0 bytes is printed as 0.
        if (v.bytes >= 0)
            csv += QByteArray::number(v.bytes);
        csv += ',' + v.sha256 + ',' + v.firstBadWrite + ',';
        csv += csvField(v.detail).toUtf8() + '\n';
    }
    return csv;
}

} // namespace Tessmoor
