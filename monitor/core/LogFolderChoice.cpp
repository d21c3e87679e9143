/*
 * Picks the log folder by trying to create a file, since permission bits alone may mislead.
 */
#include "LogFolderChoice.h"

#include <QDir>
#include <QTemporaryFile>

namespace Cardwyn {

bool folderIsWritable(const QString &folder) {
    // The X's become a unique name, and the file is removed when `probe` goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".cardwyn-write-test-XXXXXX")));
    return probe.open();
}

TLogFolderChoice chooseLogFolder(const QString &named, const QString &working, const QString &documents) {
    // A named folder is taken unprobed.
    if (!named.isEmpty() || folderIsWritable(working) || documents.isEmpty())
        return {named, QString()};
    const QString folder = QDir(documents).filePath(QStringLiteral("Cardwyn"));
    // Made now: the first write would otherwise fail on a missing folder.
    if (!QDir().mkpath(folder))
        return {QString(), QString()};
    return {folder, QStringLiteral("in %1: %2 cannot be written")
                        .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(working))};
}

} // namespace Cardwyn
