#pragma once
// The emulator's command line, read into the core's options. Without options the program
// behaves as it always has: the capture in the working folder, the stored port, sending on
// the user's Send.
#include "CorvaineOptions.h"

#include <QString>
#include <QStringList>

namespace Corvaine {

struct TCommandLine {
    enum TAction { Run, ShowHelp, ShowVersion, Fail };
    TAction action = Run;
    TCorvaineOptions options;
    QString helpText;
    QString error; // for Fail: what was wrong, one line
};

// Why a replay file named on the command line cannot be replayed (missing, not a regular
// file, unreadable); empty when it can be read.
QString replayFileProblem(const QString &path);

// Parses the arguments (the program's name first, as in argv).
TCommandLine parseCommandLine(const QStringList &arguments);

} // namespace Corvaine
