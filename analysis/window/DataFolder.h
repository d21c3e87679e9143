#pragma once
// What the window opens on: the day logs of a data folder (the executable's folder, or the
// one the first command-line argument names), or day-log files named on the command line,
// shown as one period as a drop would show them. Free of widgets.
#include <QString>
#include <QStringList>

namespace Tessmoor {

// `path` in Qt's form ('/' between names, also on Windows) with a trailing '/'.
QString withTrailingDelimiter(const QString &path);

struct TStartChoice {
    QString dataFolder; // with a trailing delimiter
    QStringList files;  // absolute paths, when the arguments name day-log files
    QString error;      // an argument that names nothing there: said instead of ignored
};

// The first argument a folder: its day logs (further arguments are ignored). Arguments
// that are all files: those files, with the first one's folder as the data folder. An
// argument that names neither an existing folder nor an existing file, or a folder among
// files, gives an error and the executable's folder.
// A relative folder stays relative to the working folder.
TStartChoice startChoice(const QStringList &arguments, const QString &executableFolder);

} // namespace Tessmoor
