#pragma once
// Which folder the window reads day logs from: the executable's folder, unless the first
// command-line argument names an existing folder. Free of widgets.
#include <QString>
#include <QStringList>

namespace Tessmoor {

// `path` with a trailing path delimiter ('/' or, on Windows, '\\' already counts).
QString withTrailingDelimiter(const QString &path);

// `arguments` are the command-line arguments after the program's name. A relative
// argument stays relative to the working folder; an empty one names no folder.
QString dataFolderFor(const QStringList &arguments, const QString &executableFolder);

} // namespace Tessmoor
