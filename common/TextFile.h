#pragma once
// Text files as the system reads and writes them: decoded by byte-order mark (UTF-8,
// UTF-16 LE/BE) or else in the "ANSI" code page, split at CR LF, lone CR and lone LF;
// written as lines each followed by CR LF, ANSI, no mark.
#include "TextReader.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace TextFile {

// The "ANSI" code page: the system code page on Windows, Latin-1 elsewhere (every byte
// maps to one character, so received bytes are written back unchanged).
QString fromAnsi(QByteArrayView bytes);
// Replaces `to` with the decoded bytes, reusing its memory (for a reader that decodes
// piece after piece).
void assignAnsi(QString &to, QByteArrayView bytes);
QByteArray toAnsi(QStringView text);
// Whether `bytes` decode in the ANSI code page to text that encodes back to the same bytes
// (always so for Latin-1).
bool ansiRoundTrips(QByteArrayView bytes);

// Decodes a whole file's bytes by its byte-order mark, else as ANSI.
QString decode(QByteArrayView bytes);
// The text after a mark in the mark's encoding (ANSI for none). The mark lies before the
// text: a U+FEFF at its start is a character of the text, as anywhere else.
QString decodeAfterMark(TextReader::TEncoding encoding, QByteArrayView bytes);
// A decoder of the same, for a text fed block after block (not for ANSI, whose lines are
// split before they are decoded).
QStringDecoder afterMarkDecoder(TextReader::TEncoding encoding);

// The error for a file that cannot be opened, read or created ("open", "read", "create"):
// the full path and the system's reason.
[[noreturn]] void throwFileError(const char *what, const QString &path, const QString &reason);

// Calls f(QStringView line) for every line of `text` by the readers' one rule (TextReader).
template <class F> void forEachLine(QStringView text, F &&f);
// The same on UTF-16 units or on undecoded bytes of an ANSI text (every ANSI code page
// keeps CR and LF single bytes): f(const Char *line, qsizetype size).
template <class Char, class F> void forEachLine(const Char *text, qsizetype size, F &&f);

template <class Char, class F> void forEachLine(const Char *text, qsizetype size, F &&f) {
    TextReader::forEachLine(text, size, f);
}

template <class F> void forEachLine(QStringView text, F &&f) {
    TextReader::forEachLine(text.utf16(), text.size(),
                            [&](const char16_t *line, qsizetype size) { f(QStringView(line, size)); });
}

// What identifies a file's state on disk: the same file (device and file number), the same
// size and the same modification time. A file replaced, cut or written by another program
// since a stamp was taken no longer matches it.
struct TFileStamp {
    bool valid = false;
    quint64 device = 0;
    quint64 fileNumber = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds (Unix) or 100 ns units (Windows) of the last write

    bool operator==(const TFileStamp &) const = default;
};

// The stamp of the file at `path` (invalid when there is none or it cannot be examined).
TFileStamp fileStamp(const QString &path);
// The stamp of an open file.
TFileStamp fileStamp(const QFileDevice &file);

// Why `path` is not a plain file of its own: "it is a link" (followed or not, it could lead
// anywhere), "it is no regular file" (a folder, a device, a pipe); empty when it is one or
// there is nothing under that name.
QString notOwnFileReason(const QString &path);
// Opens the file at `path` itself: never through a link (O_NOFOLLOW) and only when it is a
// regular file; made when missing if `mode` writes without ExistingOnly. False with `reason`
// otherwise. For files the program owns by name (a day log and its seal).
bool openOwnFile(QFile &file, const QString &path, QIODevice::OpenMode mode, QString &reason);

// Saves bytes with one write through a temporary file in the same folder, flushed to the
// disk, and an atomic replace: a reader sees the old file or the new one, and a failed write
// leaves the old file whole. Every step is checked. Throws EFileError naming the full path and
// the system's reason.
void saveBytes(const QString &path, const QByteArray &bytes);
// The same for content held in pieces (a large list kept in blocks): written in order.
// Returns the new file's stamp. `throughLink`: a link under the name is kept and the file it
// leads to replaced; otherwise the link itself is replaced by the new file.
TFileStamp saveChunks(const QString &path, const QList<QByteArray> &chunks, bool throughLink = true);
// Content given piece after piece (a day read back from disk): `source` hands each piece to its
// sink, which returns false once a write failed; the source returns false when it stopped,
// with `reason` set when it could not read its own bytes.
using TPieceSink = std::function<bool(QByteArrayView)>;
using TPieceSource = std::function<bool(const TPieceSink &sink, QString &reason)>;
TFileStamp saveFrom(const QString &path, const TPieceSource &source, bool throughLink = true);

// Appends `bytes` with one write, flushed to the disk, when the file is still exactly as
// `stamp` says, and updates `stamp`. Returns false, writing nothing, when the file is not as
// expected (replaced, cut, changed or gone) or there is no stamp. A write that fails is cut
// back to the old size, so the file stays as it was (`stamp` then describes it again), and
// throws EFileError.
bool appendBytes(const QString &path, QByteArrayView bytes, TFileStamp &stamp);

// Appends one record (a seal's line) to the file, made when missing, never through a link
// (openOwnFile; the same for readTail and cutTo), with one write handed to the system (not
// synced: a record lost with the power is one the next start finds missing, which a seal allows
// for, and a sync a minute cost more than the record). A write that fails is cut back, so no
// torn record stays, and throws EFileError.
void appendRecord(const QString &path, QByteArrayView bytes);
// The file's last `maxBytes` bytes at most (all of a smaller file); nothing when it cannot be
// read, empty when it is missing or empty.
std::optional<QByteArray> readTail(const QString &path, qint64 maxBytes);
// Cuts the file to `size` bytes, flushed to the disk; false when that fails.
bool cutTo(const QString &path, qint64 size);

// Creates a new file (never an existing one) and writes `chunks` to it, flushed to the disk.
// A failure removes it again and throws EFileError.
void createNew(const QString &path, const QList<QByteArray> &chunks);
void createNewFrom(const QString &path, const TPieceSource &source);

// For tests: every later write call may put only `bytes` more bytes on disk, as on a nearly
// full disk; the next write beyond that fails with "No space left on device" after writing
// what fits. A negative value lifts the limit.
void setWriteLimit(qint64 bytes);
// For tests: every later sync to disk fails with "Input/output error", as on a failing disk.
void setSyncFails(bool fails);

} // namespace TextFile
