#include "DayLog.h"

#include "DayCount.h"
#include "Errors.h"
#include "ReceiverLines.h"
#include "TextReader.h"

#include <QFile>
#include <QFileInfo>
#include <QLatin1String>
#include <QStandardPaths>
#include <QStorageInfo>
#include <exception>

#include <cerrno>
#ifndef Q_OS_WIN
#include <cstdio>
#endif

namespace Cardwyn {

namespace {
enum class TReadResult { Missing, Loaded, Unreadable, NotContinuable };

// Read in pieces, straight into the day's scratch copy: a large log costs no memory.
constexpr qint64 ReadPiece = qint64(1) << 20;
// No receiver line comes near the readers' longest line (the packetiser cuts there too); a
// longer one means the file is not a day log of ours.
QString notContinuable(bool tooLong) {
    return tooLong ? QStringLiteral("it holds a line over %1 bytes").arg(TextReader::LongestLine)
                   : QStringLiteral("it holds bytes the ANSI code page would not give back");
}

// A day log that begins with a byte-order mark, decoded by it: its lines in the ANSI code
// page when every character has a place there; NotContinuable otherwise. The file then no
// longer holds the bytes its lines make, so the next write replaces it whole.
TReadResult readMarkedDayLog(QFile &file, TDayBytes &lines, QString &why) {
    if (!file.seek(0))
        return TReadResult::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TReadResult::Unreadable;
    bool fits = true;
    TextFile::forEachLine(TextFile::decode(bytes), [&](QStringView line) {
        if (!fits)
            return;
        const QByteArray ansi = TextFile::toAnsi(line);
        fits = ansi.size() <= TextReader::LongestLine && TextFile::fromAnsi(ansi) == line;
        if (fits)
            lines.append(QByteArrayView(ansi));
    });
    if (!fits) {
        why = QStringLiteral("it begins with a byte-order mark and holds characters the ANSI code page "
                             "cannot write");
        return TReadResult::NotContinuable;
    }
    lines.settle();
    return TReadResult::Loaded;
}

// Reads a day log into `lines`, its bytes kept as they stand (a lone CR or LF, a last line
// without end included), so that neither an append nor a whole rewrite changes a byte already
// in the file. `stamp` is the file's when nobody changed it while it was read, so that later
// writes may append to it; invalid otherwise. A file that cannot be continued byte for byte
// is NotContinuable, with the reason in `why`.
// `lines` starts empty and is of use only when Loaded.
TReadResult readDayLog(const QString &path, TDayBytes &lines, TextFile::TFileStamp &stamp, QString &why) {
    stamp = TextFile::TFileStamp();
    why.clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return TReadResult::Missing;
    // A link under the name could lead anywhere: read through it, the lines of another file
    // would be continued, and written through it, that file replaced.
    QFile file;
    if (!TextFile::openOwnFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered, why))
        return TReadResult::Unreadable;
    const TextFile::TFileStamp before = TextFile::fileStamp(file);
    if (!before.valid) {
        why = QStringLiteral("its size and time cannot be read");
        return TReadResult::Unreadable;
    }
    if (before.size > TDayLog::MaxLoadSize) {
        why = QStringLiteral("it is larger than %1 bytes").arg(TDayLog::MaxLoadSize);
        return TReadResult::NotContinuable;
    }

    qint64 read = 0;
    QByteArray piece(ReadPiece, Qt::Uninitialized);
    TextReader::TLineSplitter<uchar> splitter;
    auto take = [&](const TextReader::TLine<uchar> &line) {
        const QByteArrayView bytes(line.text, line.size);
        if (line.cut || !TextFile::ansiRoundTrips(bytes)) {
            why = notContinuable(line.cut);
            return false;
        }
        return true;
    };
    for (bool first = true;; first = false) {
        const qint64 n = file.read(piece.data(), ReadPiece);
        if (n < 0) {
            why = file.errorString();
            return TReadResult::Unreadable;
        }
        const QByteArrayView data(piece.constData(), n);
        if (first && TextReader::byteOrderMark(data).length > 0)
            return readMarkedDayLog(file, lines, why);
        if (!splitter.feed(reinterpret_cast<const uchar *>(data.data()), n, take, n == 0))
            return TReadResult::NotContinuable;
        lines.appendFile(data);
        read += n;
        if (n == 0)
            break;
    }
    lines.fileEnd(splitter.lines());
    // A file written by someone else while it was read is not known to hold these lines.
    if (read == before.size && TextFile::fileStamp(file) == before)
        stamp = before;
    return TReadResult::Loaded;
}
} // namespace

// The folder is fixed as an absolute path when the log is made: the working folder at start.
TDayLog::TDayLog(const QString &folder)
    : FFolder(folder.isEmpty() ? QDir::currentPath() : QDir(folder).absolutePath()),
      FRescueFolder(defaultRescueFolder()) {}

QString TDayLog::pathOf(const QString &fileName) const {
    return FFolder.filePath(fileName);
}

// Shown to people (logging line, events, status page): in the system's own form, `\` on Windows.
QString TDayLog::logFilePath() const {
    return QDir::toNativeSeparators(QFileInfo(pathOf(FCurrent.fileName)).absoluteFilePath());
}

void TDayLog::open() {
    FClosed = false;
    const int today = DayCount::wholeDays(UtcNow());
    FLastSealed = TDaySeal::latestBefore(FFolder, Seal::dateOfName(DayCount::dayLogName(today)));
    switchTo(today);
}

bool TDayLog::lockFolder() {
    FLocking = true;
    if (!FLockedBy.isEmpty())
        return false;
    switch (FLock.acquire(FFolder.absolutePath())) {
    case TDayLogLock::TResult::Held:
        return true;
    case TDayLogLock::TResult::HeldElsewhere:
        // For the rest of the run: the other monitor's lines are in the files now, and a
        // write from this one's memory would replace them.
        FLockedBy = QStringLiteral("The day logs in %1 are written by another monitor, %2; this one does not "
                                   "write there.")
                        .arg(QDir::toNativeSeparators(FFolder.absolutePath()), FLock.holder());
        setFailure(FLockedBy);
        return false;
    case TDayLogLock::TResult::Unusable:
        // The folder is there and perhaps writable: writing without the lock could mean two
        // monitors in one file, each wiping the other's lines.
        // A folder without write rights is said as such: that is what the user must mend.
        if (!QFileInfo(FFolder.absolutePath()).isWritable())
            FLockedBy = QStringLiteral("The folder %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(FFolder.absolutePath()), FLock.error());
        else
            FLockedBy = QStringLiteral(
                            "The lock file \"%1\" cannot be used (%2), so this monitor cannot make sure it "
                            "is the only one writing the day logs in %3; it does not write there.")
                            .arg(QDir::toNativeSeparators(FFolder.absoluteFilePath(TDayLogLock::FileName)),
                                 FLock.error(), QDir::toNativeSeparators(FFolder.absolutePath()));
        setFailure(FLockedBy);
        return false;
    case TDayLogLock::TResult::Unavailable:
        // No folder yet: the write fails and says why, and the lock is tried again then.
        return true;
    }
    return true;
}

bool TDayLog::folderStillLocked() {
    if (!FLock.replaced())
        return true;
    // Whoever made the new folder or lock may be another monitor that locked it: this one's
    // writes would replace its lines.
    FLockedBy =
        QStringLiteral("The folder %1 or its lock file was removed or replaced while this monitor ran; "
                       "another monitor may write there now, so this one writes no more there.")
            .arg(QDir::toNativeSeparators(FFolder.absolutePath()));
    setFailure(FLockedBy);
    return false;
}

QString TDayLog::scratchFolder() const {
#ifdef Q_OS_WIN
    // A file open there stays listed under its name: beside the day logs it would be seen.
    if (!FRescueFolder.isEmpty() && QDir().mkpath(FRescueFolder))
        return FRescueFolder;
#endif
    return FFolder.absolutePath();
}

TDayLog::TDay TDayLog::newDay(const QString &fileName) const {
    TDay day;
    day.fileName = fileName;
    day.lines = TDayBytes(scratchFolder());
    return day;
}

void TDayLog::append(QByteArrayView raw) {
    FCurrent.lines.append(raw);
    ++FCurrent.unwritten;
}

void TDayLog::append(QStringView line) {
    FCurrent.lines.append(line);
    ++FCurrent.unwritten;
}

void TDayLog::minuteMark(QByteArrayView raw, bool logging) {
    // The mark is plain ASCII, so the received bytes show it as the decoded line would.
    if (logging && QLatin1String(raw.data(), raw.size()).contains(ReceiverLines::MinuteMark)) {
        FOccasion = "minute";
        writeReporting(true);
    }
}

void TDayLog::minuteMark(QStringView line, bool logging) {
    if (logging && line.contains(ReceiverLines::MinuteMark)) {
        FOccasion = "minute";
        writeReporting(true);
    }
}

void TDayLog::writePending(bool logging) {
    if (logging && unsavedLines() > 0) {
        FOccasion = "save";
        writeReporting(true);
    }
}

void TDayLog::checkDay(bool logging) {
    const int day = DayCount::wholeDays(UtcNow());
    if (day == FLogDay)
        return;
    if (logging) {
        // The old day's lines go to the old day's file now, or stay pending until they can.
        FPending.append(std::move(FCurrent));
        FCurrent = newDay(QString());
        FOccasion = "day-change";
        writeReporting(false);
    } else {
        FStats.linesDropped += FCurrent.unwritten;
        sealClosed(FCurrent);
    }
    switchTo(day);
}

void TDayLog::close(bool logging) {
    if (FClosed)
        return;
    if (!FLockedBy.isEmpty()) {
        FStats.linesDropped += unsavedLines();
    } else if (logging) {
        try {
            FOccasion = "stop";
            writeAll(true);
            sealClosed(FCurrent);
            setFailure(QString());
        } catch (const EError &e) {
            setFailure(e.message());
            throw;
        }
    } else {
        FStats.linesDropped += unsavedLines();
        sealClosed(FCurrent);
    }
    // The day's name stays for a rescue after the close; its lines are gone.
    TDay closed;
    closed.fileName = FCurrent.fileName;
    FCurrent = std::move(closed);
    FPending.clear();
    FClosed = true;
}

qsizetype TDayLog::unsavedLines() const {
    qsizetype lines = FCurrent.unwritten;
    for (const TDay &day : FPending)
        lines += day.unwritten;
    return lines;
}

void TDayLog::switchTo(int day) {
    FLogDay = day;
    FMovedAside.clear();
    TDay next = newDay(DayCount::dayLogName(day));
    next.seal = TDaySeal(FFolder, next.fileName);
    // Back to a day whose lines are still waiting (the clock set back): continue those,
    // they already hold what its file held.
    for (qsizetype i = 0; i < FPending.size(); ++i) {
        if (FPending[i].fileName == next.fileName) {
            FCurrent = std::move(FPending[i]);
            FPending.removeAt(i);
            return;
        }
    }
    load(next);
    FCurrent = std::move(next);
}

void TDayLog::load(TDay &day) {
    QString why;
    TDayBytes loaded(scratchFolder());
    switch (readDayLog(pathOf(day.fileName), loaded, day.stamp, why)) {
    case TReadResult::Loaded:
        day.lines = std::move(loaded);
        FStats.linesLoaded += day.lines.count();
        if (day.stamp.valid) {
            // A CR LF added after a last line without end is not on disk yet.
            day.savedBytes = day.stamp.size;
            day.savedLines = day.lines.count();
        } else {
            day.rewriteWhy =
                QStringLiteral("the day log could not be continued by an append (it began with a "
                               "byte-order mark, or changed while it was read)");
        }
        day.seal.continueFrom(day.lines, day.stamp.valid ? day.savedBytes : -1);
        sealWarning(day, day.seal.warning());
        break;
    case TReadResult::Unreadable:
    case TReadResult::NotContinuable:
        day.setAside = true;
        day.setAsideWhy = why;
        break;
    case TReadResult::Missing:
        // A seal left without its day log is continued: its records then say the file is gone.
        day.seal.continueFrom(day.lines, 0);
        sealWarning(day, day.seal.warning());
        break;
    }
}

void TDayLog::write(TDay &day) {
    const QString path = pathOf(day.fileName);
    if (day.setAside) {
        // The file could not be loaded when the day was opened. Its lines come first if it
        // can be loaded now; otherwise it is kept aside under a name of its own.
        TDayBytes earlier(scratchFolder());
        TextFile::TFileStamp ignored;
        QString why;
        switch (readDayLog(path, earlier, ignored, why)) {
        case TReadResult::Loaded:
            FStats.linesLoaded += earlier.count();
            if (!earlier.appendAll(day.lines))
                TextFile::throwFileError("create", path, earlier.readError());
            day.lines = std::move(earlier);
            day.seal.continueFrom(day.lines, -1);
            sealWarning(day, day.seal.warning());
            day.rewriteWhy =
                QStringLiteral("the day log could be read only after lines had arrived; its lines "
                               "were put first");
            break;
        case TReadResult::Unreadable:
        case TReadResult::NotContinuable: {
            moveAside(path, why);
            // Its seal goes with it: the records are of that file, not of the new one.
            const QString sealAside =
                day.seal.path() + FMovedAside.mid(FMovedAside.lastIndexOf(QLatin1Char('.')));
            QFile::rename(day.seal.path(), sealAside);
            day.seal.startNew(QStringLiteral("a new day log: the earlier file could not be continued (%1)")
                                  .arg(FMovedAside));
            day.rewriteWhy.clear();
            break;
        }
        case TReadResult::Missing:
            day.seal.continueFrom(day.lines, 0);
            sealWarning(day, day.seal.warning());
            break;
        }
        day.setAside = false;
        day.stamp = TextFile::TFileStamp();
    }
    // Put under the name since the last write: moved aside as an unreadable log is, and the
    // day's lines written anew under the name.
    if (const QString planted = TextFile::notOwnFileReason(path); !planted.isEmpty()) {
        moveAside(path, planted);
        day.stamp = TextFile::TFileStamp();
    }
    if (day.stamp.valid && day.savedBytes <= day.lines.byteSize()) {
        // Only what arrived since the last write, when the file is still what was written then.
        const std::optional<QByteArray> read = day.lines.bytesFrom(day.savedBytes);
        if (!read)
            TextFile::throwFileError("create", path, day.lines.readError());
        const QByteArray &tail = *read;
        if (TextFile::appendBytes(path, tail, day.stamp)) {
            if (!tail.isEmpty())
                ++FStats.appends;
            FStats.bytesWritten += tail.size();
            day.savedBytes = day.lines.byteSize();
            day.savedLines = day.lines.count();
            day.unwritten = 0;
            day.lines.settle();
            // Nothing new is no write: the last record still holds.
            if (!tail.isEmpty() || !day.seal.head().valid() || day.seal.head().bytes != day.savedBytes)
                seal(day, Seal::TWrite::Append, QString());
            return;
        }
        ++FStats.changedOutside;
        day.rewriteWhy = QStringLiteral("the file on disk was not as last written");
    } else if (day.stamp.valid) {
        day.rewriteWhy = QStringLiteral("the file on disk was longer than the lines held");
    }
    day.stamp = TextFile::saveFrom(
        path,
        [&day](const TextFile::TPieceSink &sink, QString &reason) {
            if (day.lines.forEachPiece(0, day.lines.byteSize(), sink))
                return true;
            if (!day.lines.readError().isEmpty())
                reason = day.lines.readError();
            return false;
        },
        false);
    ++FStats.rewrites;
    FStats.bytesWritten += day.lines.byteSize();
    day.savedBytes = day.lines.byteSize();
    day.savedLines = day.lines.count();
    day.unwritten = 0;
    day.lines.settle();
    const QString why = day.rewriteWhy.isEmpty() ? QStringLiteral("a new day log") : day.rewriteWhy;
    day.rewriteWhy.clear();
    seal(day, Seal::TWrite::Rewrite, why);
}

void TDayLog::writeGivingRoom(TDay &day) {
    try {
        write(day);
    } catch (const EError &) {
        // The copy holds as much as the day log again: where the disk has less room left than
        // a whole day's write needs, the copy goes back to memory, as where none could be made.
        if (day.lines.copied() == 0 || QStorageInfo(FFolder.path()).bytesAvailable() > day.lines.byteSize() ||
            !day.lines.releaseCopy())
            throw;
        write(day);
    }
}

void TDayLog::seal(TDay &day, Seal::TWrite write, const QString &why) {
    try {
        day.seal.record(day.lines, write, FWritingAt, why, UtcNow());
        ++FStats.sealRecords;
    } catch (const EError &e) {
        ++FStats.sealFailures;
        sealWarning(day, e.message());
    }
}

void TDayLog::sealClosed(const TDay &day) {
    if (!day.seal.head().valid())
        return;
    FLastSealed = day.seal.head();
    if (OnSealed)
        OnSealed(FLastSealed);
}

void TDayLog::sealWarning(const TDay &day, const QString &message) {
    if (!message.isEmpty() && OnSealWarning)
        OnSealWarning(QStringLiteral("seal of %1: %2").arg(day.fileName, message));
}

namespace {
// Moves the name itself: a link as a link, a dangling one too (which QFile takes for missing).
bool renameName(const QString &from, const QString &to, QString &reason) {
#ifdef Q_OS_WIN
    QFile file(from);
    if (file.rename(to))
        return true;
    reason = file.errorString();
    return false;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    reason = qt_error_string(errno);
    return false;
#endif
}
} // namespace

void TDayLog::moveAside(const QString &path, const QString &why) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int n = 1; n <= 9999; ++n) {
        const QString aside = absolute + QStringLiteral(".unreadable-%1").arg(n);
        const QFileInfo asideInfo(aside);
        if (asideInfo.exists() || asideInfo.isSymLink())
            continue;
        QString reason;
        if (renameName(absolute, aside, reason)) {
            ++FStats.movedAside;
            FMovedAside = QStringLiteral("earlier file moved to %1").arg(QFileInfo(aside).fileName());
            if (OnMovedAside)
                OnMovedAside(QStringLiteral("The day log \"%1\" could not be continued (%2); it was moved to "
                                            "\"%3\" and a new day log was started under its name.")
                                 .arg(QDir::toNativeSeparators(absolute),
                                      why.isEmpty() ? QStringLiteral("unreadable") : why,
                                      QDir::toNativeSeparators(aside)));
            return;
        }
        throw EFileError(
            QStringLiteral("Cannot move the unreadable file \"%1\" aside to \"%2\". %3")
                .arg(QDir::toNativeSeparators(absolute), QDir::toNativeSeparators(aside), reason),
            path);
    }
    throw EFileError(QStringLiteral("Cannot move the unreadable file \"%1\" aside: no free name.")
                         .arg(QDir::toNativeSeparators(absolute)),
                     path);
}

void TDayLog::writeAll(bool current) {
    if (FLocking && (!lockFolder() || !folderStillLocked()))
        throw EFileError(FLockedBy, pathOf(FCurrent.fileName));
    std::exception_ptr firstFailure;
    for (qsizetype i = 0; i < FPending.size();) {
        try {
            // A day waiting for its file is one that a day change left.
            FWritingAt = "day-change";
            writeGivingRoom(FPending[i]);
            sealClosed(FPending[i]);
            FPending.removeAt(i);
        } catch (const EError &) {
            ++FStats.writeFailures;
            if (!firstFailure)
                firstFailure = std::current_exception();
            ++i;
        }
    }
    if (current) {
        try {
            FWritingAt = FOccasion;
            writeGivingRoom(FCurrent);
        } catch (const EError &) {
            ++FStats.writeFailures;
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    FLastWrite = UtcNow();
}

void TDayLog::writeReporting(bool current) {
    try {
        writeAll(current);
        setFailure(QString());
    } catch (const EError &e) {
        setFailure(e.message());
    }
}

void TDayLog::setFailure(const QString &message) {
    if (message == FFailure)
        return;
    FFailure = message;
    if (OnStatusChange)
        OnStatusChange();
}

void TDayLog::appendUnsaved(const TDay &day, QList<TUnsaved> &parts, qsizetype &lines) const {
    // The saved part counts only while the file is still exactly what was written.
    if (!day.setAside && day.stamp.valid && TextFile::fileStamp(pathOf(day.fileName)) == day.stamp) {
        if (day.savedBytes < day.lines.byteSize())
            parts.append({&day.lines, day.savedBytes});
        lines += day.lines.count() - day.savedLines;
        return;
    }
    parts.append({&day.lines, 0});
    lines += day.lines.count();
}

QList<TDayLog::TUnsaved> TDayLog::unsaved(qsizetype &lines) const {
    QList<TUnsaved> parts;
    lines = 0;
    for (const TDay &day : FPending)
        appendUnsaved(day, parts, lines);
    appendUnsaved(FCurrent, parts, lines);
    return parts;
}

QString TDayLog::defaultRescueFolder() {
    // The program's own data folder: it outlives the process, as a temporary folder (private
    // to a service, emptied at its end or at boot) does not.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/rescue");
}

QByteArray TDayLog::unsavedBytes() const {
    qsizetype lines = 0;
    QByteArray bytes;
    for (const TUnsaved &part : unsaved(lines))
        part.bytes->forEachPiece(part.from, part.bytes->byteSize(), [&bytes](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        });
    return bytes;
}

QString TDayLog::writeRescue() {
    qsizetype lines = 0;
    const QList<TUnsaved> parts = unsaved(lines);
    const TextFile::TPieceSource source = [&parts](const TextFile::TPieceSink &sink, QString &reason) {
        for (const TUnsaved &part : parts) {
            if (!part.bytes->forEachPiece(part.from, part.bytes->byteSize(), sink)) {
                if (!part.bytes->readError().isEmpty())
                    reason = part.bytes->readError();
                return false;
            }
        }
        return true;
    };

    const QString name = FCurrent.fileName.isEmpty() ? QStringLiteral("rx_data.txt") : FCurrent.fileName;
    QStringList reasons;
    // Beside the day log first, unless this log stopped writing there; then the rescue
    // folder, made when missing.
    QList<QDir> folders;
    if (FLockedBy.isEmpty())
        folders << FFolder;
    if (!FRescueFolder.isEmpty()) {
        if (!QDir().mkpath(FRescueFolder))
            reasons << QStringLiteral("Cannot make the folder \"%1\".")
                           .arg(QDir::toNativeSeparators(FRescueFolder));
        folders << QDir(FRescueFolder);
    }
    for (const QDir &dir : folders) {
        for (int n = 1; n <= 9999; ++n) {
            const QString path = dir.absoluteFilePath(name + QStringLiteral(".rescue-%1").arg(n));
            const QFileInfo info(path);
            if (info.exists() || info.isSymLink())
                continue;
            try {
                TextFile::createNewFrom(path, source);
                ++FStats.rescueFiles;
                FStats.linesRescued += lines;
                return QDir::toNativeSeparators(path);
            } catch (const EFileError &e) {
                reasons << e.message();
            }
            break;
        }
    }
    throw EFileError(reasons.join(QLatin1Char(' ')), pathOf(name));
}

} // namespace Cardwyn
