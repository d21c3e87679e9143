#pragma once
// Where a window program logs when no folder is named: its working folder, as designed. A
// program started from its installed folder (Program Files) cannot write there, and would only
// say "NOT LOGGING"; it logs into the user's Documents\Cardwyn instead and says so.
#include <QString>

namespace Cardwyn {

struct TLogFolderChoice {
    QString folder; // empty: the working folder
    // Said on the logging line when the folder is not the working one; empty otherwise.
    QString note;
};

// `named` is --log-dir (wins when given); `working` the working folder; `documents` the user's
// Documents folder.
TLogFolderChoice chooseLogFolder(const QString &named, const QString &working, const QString &documents);

// Whether a new file can be made in `folder` (made and removed again to find out).
bool folderIsWritable(const QString &folder);

} // namespace Cardwyn
