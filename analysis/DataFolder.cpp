/*
 * Chooses the folder the day logs are read from and returns it with a trailing delimiter, so that
 * a bare file name can be appended directly.
 */
#include "DataFolder.h"

#include <QDir>
#include <QFileInfo>

namespace Tessmoor {

QString withTrailingDelimiter(const QString &path) {
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator()))
        return path;
    return path + QDir::separator();
}

QString dataFolderFor(const QStringList &arguments, const QString &executableFolder) {
    QString folder = withTrailingDelimiter(executableFolder);
    // An empty argument would otherwise turn into the root folder.
    if (!arguments.isEmpty() && !arguments.first().isEmpty()) {
        const QString candidate = withTrailingDelimiter(arguments.first());
        // An argument that names no existing folder is passed over without a message, and the
        // executable's folder stays.
        if (QFileInfo(candidate).isDir())
            folder = candidate;
    }
    return folder;
}

} // namespace Tessmoor
