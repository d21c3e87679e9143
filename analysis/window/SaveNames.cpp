/*
 * Proposes a save path from the first shown log, and completes a typed path with its suffix.
 */
#include "SaveNames.h"

#include "LogFiles.h"

#include <QDir>
#include <QFileInfo>

namespace Tessmoor {

QString suggestedSaveName(const QStringList &files, const QString &dataFolder, QStringView suffix) {
    const QString first = files.value(0);
    if (first.isEmpty())
        return QStringLiteral("tessmoor") + suffix.toString();
    const QFileInfo log(LogFiles::resolve(first, dataFolder));
    // Only the last extension is replaced: "a.b.log" with ".png" gives "a.b.png".
    return log.absoluteDir().filePath(log.completeBaseName() + suffix.toString());
}

QString withSuffix(const QString &path, QStringView suffix) {
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix.toString();
}

} // namespace Tessmoor
