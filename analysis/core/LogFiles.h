#pragma once
// Which files a load reads, in which order and from where, and how a day log's bytes
// become lines for the analysis.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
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

// Calls f(line, cut) for every line of a day log, start to end, by the readers' rule
// (TextReader): decoded by byte-order mark or else as ANSI, a NUL (line noise) an ordinary
// character, a line longer than TextReader::LongestLine handed on cut to it (`cut`) and its
// rest skipped. The file is read through one open handle in blocks, so a day is never held
// whole. Throws EFileError (full path and the system's reason) when the file cannot be
// opened or read, or is no regular file (a folder, pipe or device).
void forEachLine(const QString &path, const std::function<void(QStringView line, bool cut)> &f,
                 qsizetype blockBytes = BlockBytes);

} // namespace Tessmoor::LogFiles
