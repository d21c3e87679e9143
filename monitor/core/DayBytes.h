#pragma once
// The bytes of one day log as the monitor holds them. What already reached the day log is kept
// in a scratch copy, an unnamed file beside the day log that the system removes with the
// process (a kill included); only the rest, the lines not yet written, stays in memory. So the
// memory a day costs is that of its unsaved lines, however long the day, while a whole rewrite
// (the file changed by another program), its seal and a rescue can still read back every byte.
// Where no scratch file can be made (a read-only or full file system), the bytes stay in memory
// until one can.
#include "LogLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

namespace Cardwyn {

class TDayBytes {
public:
    // Up to this many bytes are read back from the scratch copy at a time.
    static constexpr qint64 ReadPiece = qint64(1) << 20;
    using TPieceVisitor = std::function<bool(QByteArrayView piece)>;

    TDayBytes() = default;
    // The scratch copy goes into `folder` (no copy when empty).
    explicit TDayBytes(const QString &folder);

    // One received line's bytes, without its CR LF; or a line given as text (ANSI).
    void append(QByteArrayView line);
    void append(QStringView line);
    // A file's bytes as they stand, piece after piece, then fileEnd() with the count of its lines:
    // bytes that end inside a line get a CR LF, so the next line starts a line of its own.
    void appendFile(QByteArrayView piece);
    void fileEnd(qsizetype lines);
    // Puts all of `later`'s bytes after these (a file read after some lines had arrived).
    bool appendAll(const TDayBytes &later);

    qsizetype count() const { return FCount; }
    bool isEmpty() const { return FCount == 0 && byteSize() == 0; }
    // Bytes of the file these lines make.
    qint64 byteSize() const { return FCopied + FMemory.byteSize(); }
    // Bytes of the file held in memory (the scratch copy's are on disk), and the memory
    // allocated for them.
    qint64 bytesInMemory() const { return FMemory.byteSize(); }
    qsizetype memoryHeld() const { return FMemory.memoryHeld(); }
    // Bytes kept in the scratch copy.
    qint64 copied() const { return FCopied; }

    // The bytes held are on disk in the day log: they leave memory for the scratch copy (they
    // stay when it cannot take them, and go at a later call).
    void settle();
    // The scratch copy's bytes go back to memory and the copy is let go, for this day: on a disk
    // that has room for the day log but not for its copy as well, the day log comes first.
    // False (nothing changed) when the copy cannot be read back.
    bool releaseCopy();

    // Calls visit for the bytes [from, to) in order, in pieces; false when visit stopped or the
    // scratch copy could not be read back (readError() says why).
    bool forEachPiece(qint64 from, qint64 to, const TPieceVisitor &visit) const;
    // The same for the whole day in pieces that each end at a line end, for scans line by line.
    bool forEachLineBlock(const TPieceVisitor &visit) const;
    // The bytes from `offset` to the end in one piece (an append's tail); none when they
    // cannot be read back.
    std::optional<QByteArray> bytesFrom(qint64 offset) const;
    // Decoded lines, each by the rule it was stored under (for tests and inspection).
    QStringList toStringList() const;
    const QString &readError() const { return FReadError; }

private:
    // Where the kind of the copy's bytes changes: a file's bytes or received lines.
    struct TSegment {
        qint64 start = 0;
        bool verbatim = false;
    };
    bool haveCopy();
    bool writeCopy(QByteArrayView bytes, bool verbatim);
    bool readCopy(qint64 from, qint64 to, const TPieceVisitor &visit) const;

    QString FFolder;
    // Shared, so a day can move between lists; a day has one copy.
    std::shared_ptr<QFile> FCopy;
    qint64 FCopied = 0;
    QList<TSegment> FSegments;
    TLogLines FMemory;
    qsizetype FCount = 0;
    // The last file byte appended ended a line (or none was).
    bool FFileEndsLine = true;
    mutable QString FReadError;
};

} // namespace Cardwyn
