/*
 * Keeps a running SHA-256 of a day log and appends a chained record to its seal for each write
 * that record() is told of. hashUpTo() feeds in only the bytes not hashed yet, with FHashed
 * marking how far the hash has come. continueFrom() picks up an existing seal once and compares
 * its last record with the log. Each record holds the digest of the line before it; the first of a
 * seal takes it from the latest earlier day that latestBefore() finds, which links the days.
 * Findings wait in FNote until a record carries them.
 */
#include "DaySeal.h"

#include "DayCount.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QLocale>

namespace Cardwyn {

namespace {
// A seal's records are some 200 bytes: its last one is in its tail.
constexpr qint64 TailBytes = 64 * 1024;

struct TLastLine {
    QByteArray line;      // without its LF; empty when the seal holds no whole line
    qint64 wholeSize = 0; // bytes up to and including the last LF
    qint64 size = 0;
};

// The seal's last whole line. A line without its LF is a record cut by a stop mid-write.
std::optional<TLastLine> lastLine(const QString &path) {
    const auto tail = TextFile::readTail(path, TailBytes);
    if (!tail)
        return std::nullopt;
    TLastLine last;
    last.size = QFileInfo(path).size();
    const qsizetype end = tail->lastIndexOf('\n');
    if (end < 0)
        return last;
    // For "AAAA\nBBB\nCC" (11 bytes) end is 8 and start 5, so the line is "BBB" and wholeSize is
    // 11 - 2 = 9; continueFrom() then cuts the "CC" off. Without an earlier LF, start is 0.
    const qsizetype start = tail->lastIndexOf('\n', end - 1) + 1;
    last.line = tail->sliced(start, end - start);
    last.wholeSize = last.size - (tail->size() - end - 1);
    return last;
}

// The chain digest is taken even from a line that is no record, so the next record can still link
// to it.
TSealHead headOf(const QString &dayLogName, const QByteArray &line) {
    TSealHead head;
    head.fileName = dayLogName;
    head.chain = Seal::lineDigest(line);
    if (const auto record = Seal::parseRecord(line)) {
        head.bytes = record->bytes;
        head.sha256 = record->sha256;
        head.time = record->time;
    } else {
        head.sha256 = QByteArray(Seal::NoPrevious);
    }
    return head;
}
} // namespace

QString sealedText(const TSealHead &head) {
    return QStringLiteral("%1: %2 bytes, sha256 %3, chain %4")
        .arg(head.fileName, QLocale(QLocale::English).toString(head.bytes), QString::fromLatin1(head.sha256),
             QString::fromLatin1(head.chain));
}

TDaySeal::TDaySeal(const QDir &folder, const QString &dayLogName)
    : FFolder(folder), FDayLogName(dayLogName), FPath(folder.filePath(Seal::sealNameFor(dayLogName))),
      FHash(std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256)) {}

bool TDaySeal::hashUpTo(const TDayBytes &lines, qint64 size) {
    const qint64 to = std::min(size, lines.byteSize());
    // The hash only goes forward: at FHashed 1000 and a log of 1250 bytes, only the last 250 are
    // read.
    if (to <= FHashed)
        return true;
    if (!lines.forEachPiece(FHashed, to, [this](QByteArrayView piece) {
            FHash->addData(piece);
            return true;
        })) {
        // Some pieces may already be in the hash, so it no longer fits FHashed; the next call
        // reads from the start.
        FHash->reset();
        FHashed = 0;
        return false;
    }
    FHashed = to;
    return true;
}

void TDaySeal::continueFrom(const TDayBytes &lines, qint64 onDisk) {
    // Set before anything can fail, so record() does not run this a second time.
    FContinued = true;
    const auto last = lastLine(FPath);
    if (!last) {
        FNote = FWarning = QStringLiteral("the seal could not be read when the day log was continued");
        return;
    }
    if (last->wholeSize < last->size) {
        // The run before stopped while it wrote a record: that record never was.
        TextFile::cutTo(FPath, last->wholeSize);
    }
    if (last->line.isEmpty()) {
        // FPrev stays empty here, so the first record links to an earlier day.
        if (last->wholeSize == 0 && onDisk > 0)
            FNote = QStringLiteral("the day log held %1 bytes written before it was sealed").arg(onDisk);
        return;
    }
    FPrev = Seal::lineDigest(last->line);
    FHead = headOf(FDayLogName, last->line);
    const auto record = Seal::parseRecord(last->line);
    if (!record) {
        FNote = FWarning =
            QStringLiteral("the seal's last line was no record when the day log was continued");
        return;
    }
    // A log shorter than its last record cannot match, so it is not hashed.
    if (record->bytes <= lines.byteSize() && hashUpTo(lines, record->bytes)) {
        if (FHash->result().toHex() == record->sha256) {
            // With 5000 bytes recorded and 5120 on disk, 120 are extra. After a closing record
            // that is a warning, otherwise just a note; either way the next record covers them.
            if (onDisk > record->bytes && Seal::closesDay(record->at))
                FNote = FWarning =
                    QStringLiteral("%1 bytes after the last record were in the day log at start, "
                                   "added after the day was closed (at=%2), not by the monitor")
                        .arg(onDisk - record->bytes)
                        .arg(QString::fromLatin1(record->at));
            else if (onDisk > record->bytes)
                FNote = QStringLiteral("%1 bytes after the last record were in the day log at start: the run "
                                       "before wrote them and stopped before their record")
                            .arg(onDisk - record->bytes);
            return;
        }
    }
    // The hash is kept, because it covers the bytes really present, and record() goes on from it.
    FNote = FWarning = QStringLiteral("the day log (%1 bytes) no longer matched the seal's last record (%2 "
                                      "bytes) when it was continued")
                           .arg(onDisk >= 0 ? onDisk : lines.byteSize())
                           .arg(record->bytes);
}

// FPrev stays, so the rewritten file's record still follows the seal's last line.
void TDaySeal::restart(const QString &why) {
    FHash->reset();
    FHashed = 0;
    FNote = why;
}

void TDaySeal::startNew(const QString &why) {
    restart(why);
    FPrev.clear();
    FHead = TSealHead();
}

void TDaySeal::record(const TDayBytes &lines, Seal::TWrite write, const QByteArray &at, const QString &why,
                      double now) {
    if (!FHash)
        return;
    if (!FContinued) {
        // A day with no file yet: a seal left from before (its day log gone) is continued too.
        continueFrom(lines, -1);
    }
    if (!hashUpTo(lines, lines.byteSize()))
        TextFile::throwFileError("create", FPath, lines.readError());
    Seal::TRecord r;
    r.time = Seal::recordTime(now);
    r.write = write;
    r.at = at;
    // Taken from FHashed, so the length and the digest describe the same bytes.
    r.bytes = FHashed;
    r.sha256 = FHash->result().toHex();
    if (FPrev.isEmpty()) {
        const TSealHead before = latestBefore(FFolder, Seal::dateOfName(FDayLogName));
        r.prev = before.valid() ? before.chain : QByteArray(Seal::NoPrevious);
        r.after = before.valid() ? Seal::dateOfName(before.fileName).toString(Qt::ISODate).toLatin1()
                                 : QByteArray(Seal::NoPrevious);
    } else {
        r.prev = FPrev;
    }
    QStringList notes;
    if (!why.isEmpty())
        notes << why;
    if (!FNote.isEmpty())
        notes << FNote;
    r.why = notes.join(QStringLiteral("; "));
    const QByteArray line = Seal::formatRecord(r);
    // If this throws, FNote, FPrev and FHead are unchanged, and the next record carries the note
    // and links to the same line.
    TextFile::appendRecord(FPath, line + '\n');
    FNote.clear();
    // Digested without the LF, as lastLine() returns it, so a later run computes the same link.
    FPrev = Seal::lineDigest(line);
    FHead.fileName = FDayLogName;
    FHead.bytes = r.bytes;
    FHead.sha256 = r.sha256;
    FHead.chain = FPrev;
    FHead.time = r.time;
}

TSealHead TDaySeal::latestBefore(const QDir &folder, const QDate &day) {
    // The names begin with yyyy-mm-dd, so reversed name order is newest first and the first usable
    // seal is the latest.
    const QStringList seals =
        folder.entryList({QStringLiteral("*_rx_data.seal")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : seals) {
        const QDate date = Seal::dateOfName(name);
        if (!date.isValid() || !(date < day))
            continue;
        const auto last = lastLine(folder.filePath(name));
        // A seal that cannot be read or has no whole line is passed over for an older one.
        if (!last || last->line.isEmpty())
            continue;
        // Drops the five characters of ".seal" to get the day log's name.
        return headOf(name.chopped(5) + QStringLiteral(".txt"), last->line);
    }
    return TSealHead();
}

} // namespace Cardwyn
