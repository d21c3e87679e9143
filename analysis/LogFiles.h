#pragma once
// Which files a load reads, in which order and from where, and how a day log's bytes
// become lines for the analysis.
#include "TextFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <functional>

namespace Tessmoor::LogFiles {

// A name read from its own path rather than from the data folder: one that begins with
// a path delimiter, or (on Windows) with a drive letter and a colon.
bool isAbsoluteName(const QString &name);

// The path a name is read from: an absolute name as it stands, any other name directly
// after the data folder text (which ends with a delimiter, or is empty for the working folder).
QString resolve(const QString &name, const QString &dataFolder);

// The order the names are read in: one name unchanged; several in ascending order,
// case-insensitively in the user's locale.
QStringList readingOrder(const QStringList &names);

// The files beside the day logs at `paths` that the monitor moved aside because it could
// not continue them ("<name>.unreadable-<n>"): for each path, their full paths in name
// order. Their lines are in no analysis.
QList<QStringList> setAsideFiles(const QStringList &paths);

// The size of each read. Small enough that the block and its decoded text stay in the
// processor's cache and come from the heap's free lists rather than fresh pages.
inline constexpr qsizetype BlockBytes = 48 * 1024;

// The most of one line that a load looks at. A day log's lines are about a hundred
// characters; a longer line is garbage, handed on cut to this length and counted once,
// its rest skipped unread up to its line break, so that a file without line breaks
// needs no more memory than a block and this.
inline constexpr qsizetype LongestLine = 64 * 1024;

// Calls f(QStringView text) with the text of a day log in consecutive pieces that each
// end just after a line break, except the last, which ends with the text, and except a
// line that grows beyond LongestLine unfinished, which comes alone, cut to that length. The text is
// decoded by byte-order mark or else as ANSI; a NUL (line noise) is an ordinary character. The file is
// read start to end through one open handle, in blocks into one reused buffer that
// carries an unfinished line over, so a day is never held whole nor copied twice.
// Throws EFileError (full path and the system's reason) when the file cannot be opened
// or read, or is no regular file (a folder, pipe or device).
void forEachTextPiece(const QString &path, const std::function<void(QStringView)> &f,
                      qsizetype blockBytes = BlockBytes);

// The same pieces, but those of a file without a byte-order mark handed on undecoded as
// ANSI bytes (every ANSI code page keeps CR and LF single bytes), so that the caller
// can decode them where it likes; a marked file's pieces come decoded to `text`.
void forEachPiece(const QString &path, const std::function<void(QByteArrayView)> &ansi,
                  const std::function<void(QStringView)> &text, qsizetype blockBytes = BlockBytes);

// Calls f(QStringView line) for every line of a day log as a load reads it: split at
// CR LF, lone CR and lone LF, a final line break adding no empty line; a line longer than
// LongestLine cut to that length, whatever the block size.
template <class F> void forEachLine(const QString &path, F &&f, qsizetype blockBytes = BlockBytes) {
    forEachTextPiece(
        path,
        [&](QStringView text) {
            TextFile::forEachLine(
                text, [&](QStringView line) { f(line.first(std::min(line.size(), LongestLine))); });
        },
        blockBytes);
}

} // namespace Tessmoor::LogFiles
