#pragma once
// Which files a load reads, in which order and from where, and how a day log's bytes
// become lines for the analysis.
#include "TextFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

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

bool hasByteOrderMark(QByteArrayView bytes);

// How much decoded text is held at once while a file without byte-order mark is walked.
inline constexpr qsizetype ChunkBytes = 256 * 1024;

// The end of the chunk that starts at `start`: just after the first line break at or
// beyond start + size (a CR LF pair is never cut), or the end of the bytes.
qsizetype chunkEnd(QByteArrayView bytes, qsizetype start, qsizetype size);

// Calls f(QStringView line) for every line of a day log's bytes, as a load reads them:
// decoded by byte-order mark or else as ANSI, split at CR LF, lone CR and lone LF, the
// text ending at its first NUL. ANSI text is decoded a chunk at a time, so a day's
// walk holds little more than the file's bytes (`chunkBytes` is for tests).
template <class F> void forEachLine(QByteArrayView bytes, F &&f, qsizetype chunkBytes = ChunkBytes) {
    if (hasByteOrderMark(bytes)) {
        const QString text = TextFile::decode(bytes);
        TextFile::forEachLine(TextFile::untilNul(text), f);
        return;
    }
    // Every ANSI code page maps byte 0 to NUL and keeps CR and LF single bytes.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = chunkEnd(bytes, start, chunkBytes);
        const QString text = TextFile::fromAnsi(bytes.sliced(start, end - start));
        TextFile::forEachLine(text, f);
        start = end;
    }
}

} // namespace Tessmoor::LogFiles
