#include "DataFolder.h"

#include <QDir>
#include <QFileInfo>

namespace Tessmoor {

QString withTrailingDelimiter(const QString &path) {
    // Qt's own separator inside the program on every system ("C:\logs\" from a Windows
    // command line becomes "C:/logs/"), so file names join it without a mix of both; what a
    // person reads goes through QDir::toNativeSeparators.
    const QString folder = QDir::fromNativeSeparators(path);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

TStartChoice startChoice(const QStringList &arguments, const QString &executableFolder) {
    TStartChoice choice;
    choice.dataFolder = withTrailingDelimiter(executableFolder);
    if (arguments.isEmpty())
        return choice;
    const QString first = arguments.first();
    if (first.isEmpty()) {
        choice.error = QStringLiteral("An empty argument names no folder or day log.");
        return choice;
    }
    if (QFileInfo(first).isDir()) {
        choice.dataFolder = withTrailingDelimiter(first);
        return choice;
    }
    QStringList files;
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (argument.isEmpty() || !info.exists()) {
            choice.error = QStringLiteral("\"%1\" does not exist: no folder or day log of that name.")
                               .arg(QDir::toNativeSeparators(argument));
            return choice;
        }
        if (info.isDir()) {
            choice.error = QStringLiteral("\"%1\" is a folder: give one folder, or day-log files only.")
                               .arg(QDir::toNativeSeparators(argument));
            return choice;
        }
        files.append(info.absoluteFilePath());
    }
    choice.files = files;
    choice.dataFolder = withTrailingDelimiter(QFileInfo(files.first()).absolutePath());
    return choice;
}

} // namespace Tessmoor
