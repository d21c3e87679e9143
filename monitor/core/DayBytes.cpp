/*
 * Keeps one day's bytes as a single sequence in two places: a scratch file holds the front,
 * FMemory the rest, so offsets below FCopied lie in the file and later ones in memory. Received
 * lines enter through memory and move to the file in settle(), while a loaded file's pieces go
 * straight there as long as memory is empty. Every path keeps that order, since nothing may enter
 * the copy ahead of bytes still waiting. FSegments remembers which stretches of the copy are
 * verbatim file bytes, so blocks can be rebuilt with their kind. Readers go through the copy
 * first, then memory.
 */
#include "DayBytes.h"

#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Cardwyn {

namespace {
// A file only this process can reach, removed by the system when it closes or the process ends.
std::shared_ptr<QFile> openScratch(const QString &folder) {
    int fd = -1;
#ifdef Q_OS_WIN
    for (int n = 0; n < 100 && fd < 0; ++n) {
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(
            QStringLiteral("Cardwyn-copy-%1-%2.tmp").arg(QCoreApplication::applicationPid()).arg(n)));
        // Share mode 0 keeps others from opening the file while it is held, and delete-on-close
        // removes it with its last handle.
        const HANDLE handle = CreateFileW(
            reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
            nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // A taken name, perhaps another day's copy in this same process, moves on to the next
            // number; another error would only repeat, so it ends the search.
            if (GetLastError() != ERROR_FILE_EXISTS)
                break;
            continue;
        }
        // From here the descriptor owns the handle, so closing the descriptor closes both; only a
        // failed conversion leaves the handle to close here.
        fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (fd < 0)
            CloseHandle(handle);
    }
#else
    const QByteArray encoded = QFile::encodeName(folder);
#ifdef O_TMPFILE
    fd = ::open(encoded.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    // Without unnamed files there: a name of its own, removed at once.
    for (int n = 0; n < 100 && fd < 0; ++n) {
        const QByteArray path =
            encoded +
            QStringLiteral("/.Cardwyn-copy-%1-%2").arg(QCoreApplication::applicationPid()).arg(n).toLatin1();
        // O_EXCL makes the open fail on an existing name, so the unlink below removes only a file
        // created here.
        fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::unlink(path.constData());
        else if (errno != EEXIST)
            break;
    }
#endif
    if (fd < 0)
        return nullptr;
    auto file = std::make_shared<QFile>();
    // Unbuffered, so a full disk shows in the result of write() itself and not at some later
    // flush. QFile closes the descriptor only once the open succeeded.
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
#ifdef Q_OS_WIN
        _close(fd);
#else
        ::close(fd);
#endif
        return nullptr;
    }
    return file;
}

bool endsLine(QByteArrayView bytes) {
    return !bytes.isEmpty() && (bytes.back() == '\r' || bytes.back() == '\n');
}
} // namespace

TDayBytes::TDayBytes(const QString &folder) : FFolder(folder) {}

// Goes to memory even when a copy exists, because the line is not in the day log yet; settle()
// moves it later.
void TDayBytes::append(QByteArrayView line) {
    FMemory.append(line);
    ++FCount;
}

void TDayBytes::append(QStringView line) {
    FMemory.append(line);
    ++FCount;
}

// Made at the first need. A failed attempt leaves FCopy null, so the next write tries again.
bool TDayBytes::haveCopy() {
    if (!FCopy && !FFolder.isEmpty())
        FCopy = openScratch(FFolder);
    return FCopy != nullptr;
}

bool TDayBytes::writeCopy(QByteArrayView bytes, bool verbatim) {
    if (bytes.isEmpty())
        return true;
    // Reads move the same file position, so each write first goes back to the end of the copy.
    if (!haveCopy() || !FCopy->seek(FCopied))
        return false;
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = FCopy->write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            // What got in gives its room back: on a full disk the day log and its seal need it.
            FCopy->resize(FCopied);
            return false;
        }
        done += n;
    }
    // A segment starts only where the kind changes: 100 verbatim bytes, then 40 and 60 of received
    // lines, give starts 0 and 100 with FCopied at 200.
    if (FSegments.isEmpty() || FSegments.back().verbatim != verbatim)
        FSegments.append({FCopied, verbatim});
    FCopied += bytes.size();
    return true;
}

void TDayBytes::appendFile(QByteArrayView piece) {
    // An empty piece, as a reader passes at end of file, must not disturb what the last real piece
    // said about its line end.
    if (piece.isEmpty())
        return;
    FFileEndsLine = endsLine(piece);
    // Behind lines still in memory, a piece waits there too: the order is the file's.
    if (FMemory.byteSize() > 0 || !writeCopy(piece, true))
        FMemory.appendBlock(piece, 0, true);
}

void TDayBytes::fileEnd(qsizetype lines) {
    FCount += lines;
    // An empty file adds nothing here, as the flag starts out true. The added CR LF counts in
    // byteSize() though the file on disk lacks it.
    if (!FFileEndsLine)
        FMemory.appendBlock(QByteArrayView("\r\n", 2), 0, true);
    FFileEndsLine = true;
}

bool TDayBytes::appendAll(const TDayBytes &later) {
    for (qsizetype i = 0; i < later.FSegments.size(); ++i) {
        const TSegment &segment = later.FSegments[i];
        const qint64 end = i + 1 < later.FSegments.size() ? later.FSegments[i + 1].start : later.FCopied;
        QByteArray bytes;
        // Each segment is gathered whole before it is stored, so it keeps its kind and costs its
        // full size in memory meanwhile.
        if (!later.readCopy(segment.start, end, [&bytes](QByteArrayView piece) {
                bytes.append(piece);
                return true;
            })) {
            FReadError = later.FReadError;
            return false;
        }
        if (FMemory.byteSize() > 0 || !writeCopy(bytes, segment.verbatim))
            FMemory.appendBlock(bytes, 0, segment.verbatim);
    }
    const TLogLines &memory = later.FMemory;
    for (qsizetype b = 0; b < memory.blocks().size(); ++b)
        FMemory.appendBlock(memory.blocks()[b], 0, memory.verbatim(b));
    FCount += later.FCount;
    return true;
}

void TDayBytes::settle() {
    const qint64 copiedBefore = FCopied;
    const qsizetype segmentsBefore = FSegments.size();
    for (qsizetype b = 0; b < FMemory.blocks().size(); ++b) {
        if (!writeCopy(FMemory.blocks()[b], FMemory.verbatim(b))) {
            // All or nothing: what got into the copy is let go, and written at a later try.
            FCopied = copiedBefore;
            // With 500 bytes copied, a first block of 300 and a failing second, writeCopy() cuts
            // back to 800 and this to 500. Segments begun since then go too, and FMemory still
            // holds both blocks.
            FSegments.resize(segmentsBefore);
            if (FCopy)
                FCopy->resize(FCopied);
            return;
        }
    }
    FMemory.clear();
}

bool TDayBytes::releaseCopy() {
    if (!FCopy)
        return true;
    // Built aside, so a failed read leaves the copy, its segments and FMemory as they were.
    TLogLines all;
    for (qsizetype i = 0; i < FSegments.size(); ++i) {
        const qint64 end = i + 1 < FSegments.size() ? FSegments[i + 1].start : FCopied;
        QByteArray bytes;
        if (!readCopy(FSegments[i].start, end, [&bytes](QByteArrayView piece) {
                bytes.append(piece);
                return true;
            }))
            return false;
        all.appendBlock(bytes, 0, FSegments[i].verbatim);
    }
    for (qsizetype b = 0; b < FMemory.blocks().size(); ++b)
        all.appendBlock(FMemory.blocks()[b], 0, FMemory.verbatim(b));
    FMemory = std::move(all);
    FCopy.reset();
    FCopied = 0;
    FSegments.clear();
    // Without a folder haveCopy() makes no new copy, so later settle() calls leave the bytes in
    // memory.
    FFolder.clear();
    return true;
}

bool TDayBytes::readCopy(qint64 from, qint64 to, const TPieceVisitor &visit) const {
    // Must come before FCopy is touched: with nothing copied there may be no file. Callers keep
    // `to` within FCopied.
    if (from >= to)
        return true;
    if (!FCopy->seek(from)) {
        FReadError = FCopy->errorString();
        return false;
    }
    QByteArray piece(std::min(ReadPiece, to - from), Qt::Uninitialized);
    for (qint64 at = from; at < to;) {
        const qint64 n = FCopy->read(piece.data(), std::min(ReadPiece, to - at));
        if (n <= 0) {
            // A read of 0 bytes is an early end, for which QFile has no error to report, so the
            // text is given here.
            FReadError = n < 0 ? FCopy->errorString()
                               : QStringLiteral("the copy of the day log kept by this monitor ended early");
            return false;
        }
        if (!visit(QByteArrayView(piece.constData(), n)))
            return false;
        at += n;
    }
    return true;
}

bool TDayBytes::forEachPiece(qint64 from, qint64 to, const TPieceVisitor &visit) const {
    // Cleared first, so that after a false an empty readError() means the visitor stopped.
    FReadError.clear();
    from = std::max<qint64>(from, 0);
    to = std::min(to, byteSize());
    if (from < FCopied && !readCopy(from, std::min(to, FCopied), visit))
        return false;
    // Memory offsets count from FCopied: with 1000 bytes copied and 200 in memory, 900 to 1100
    // reads 900 to 1000 from the copy, then 0 to 100 here.
    for (QByteArrayView piece : FMemory.piecesBetween(std::max(from, FCopied) - FCopied, to - FCopied))
        if (!visit(piece))
            return false;
    return true;
}

bool TDayBytes::forEachLineBlock(const TPieceVisitor &visit) const {
    QByteArray carry;
    const bool whole = forEachPiece(0, byteSize(), [&](QByteArrayView piece) {
        // For "ab\r\ncd" the cut is 4: "ab\r\n" is visited and "cd" waits in `carry` for the next
        // piece. Without a line end both searches give -1 and the cut is 0.
        const qsizetype cut = std::max(piece.lastIndexOf('\n'), piece.lastIndexOf('\r')) + 1;
        if (cut == 0) {
            carry.append(piece);
            return true;
        }
        bool go = true;
        if (carry.isEmpty()) {
            go = visit(piece.first(cut));
        } else {
            carry.append(piece.first(cut));
            go = visit(carry);
            carry.clear();
        }
        carry.append(piece.sliced(cut));
        return go;
    });
    // A last line without an end is still visited, but not after a stop or a failed read.
    return whole && (carry.isEmpty() || visit(carry));
}

// An empty array means there is nothing after `offset`; no value means the read failed, and a
// caller must not take one for the other.
std::optional<QByteArray> TDayBytes::bytesFrom(qint64 offset) const {
    QByteArray bytes;
    bytes.reserve(std::max<qint64>(0, byteSize() - offset));
    if (!forEachPiece(offset, byteSize(), [&bytes](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        }))
        return std::nullopt;
    return bytes;
}

QStringList TDayBytes::toStringList() const {
    // Gathered into one TLogLines because the decoding rule belongs to each block; this brings the
    // whole day into memory.
    TLogLines all;
    for (qsizetype i = 0; i < FSegments.size(); ++i) {
        const qint64 end = i + 1 < FSegments.size() ? FSegments[i + 1].start : FCopied;
        QByteArray bytes;
        readCopy(FSegments[i].start, end, [&bytes](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        });
        all.appendBlock(bytes, 0, FSegments[i].verbatim);
    }
    for (qsizetype b = 0; b < FMemory.blocks().size(); ++b)
        all.appendBlock(FMemory.blocks()[b], 0, FMemory.verbatim(b));
    return all.toStringList();
}

} // namespace Cardwyn
