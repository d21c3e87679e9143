/*
 * Replaces wildcard arguments by the files they match, keeping the order of the arguments.
 */
#include "FileWildcards.h"

#include <QDir>

#include <algorithm>

namespace FileWildcards {

QStringList expand(const QStringList &arguments) {
    QStringList expanded;
    for (const QString &argument : arguments) {
        const qsizetype cut = std::max(argument.lastIndexOf(u'/'), argument.lastIndexOf(u'\\')) + 1;
        const QString name = argument.mid(cut);
        if (!name.contains(u'*') && !name.contains(u'?')) {
            expanded << argument;
            continue;
        }
        const QString folder = argument.left(cut);
        const QStringList matches =
            QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                .entryList({name}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
        if (matches.isEmpty()) {
            expanded << argument;
            continue;
        }
        // entryList returns bare names, so the folder goes back in front as typed.
        for (const QString &match : matches)
            expanded << folder + match;
    }
    return expanded;
}

QStringList expandOnWindows(const QStringList &arguments) {
#ifdef Q_OS_WIN
    return expand(arguments);
#else
    return arguments;
#endif
}

} // namespace FileWildcards
