#pragma once
// The names the window's save dialogs offer and take: the shown log's own name with the
// file's suffix, and the suffix added to a name typed without it.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Tessmoor {

// Beside the first shown log, its name with `suffix` (".png", ".csv"); "tessmoor<suffix>"
// when no log is shown.
QString suggestedSaveName(const QStringList &files, const QString &dataFolder, QStringView suffix);

// `path` with `suffix` added unless it already ends with it (in any case).
QString withSuffix(const QString &path, QStringView suffix);

} // namespace Tessmoor
