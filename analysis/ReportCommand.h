#pragma once
// The command-line modes of Tessmoor that need no window: `--report`, `--csv`, `--days`,
// `--events`, `--satellites`, `--help`, `--version`.
#include "LogAnalysis.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringList>
#include <optional>

namespace Tessmoor {

// Runs the mode that argv asks for and returns its exit status; returns nothing when no
// such mode was asked for (no argument, or a first argument that is the data folder),
// so that the window opens. Creates no QApplication and needs no display.
std::optional<int> runCommandLine(int argc, char *argv[]);

// True when `argument` (argv[1]) selects one of the modes above, or is an unknown option
// ("--..." naming no folder) that runCommand reports.
bool isCommandOption(const QString &argument);

// One mode on the given devices; `arguments` excludes the program name. Writes to `out`
// only when the whole output is ready, so a failure leaves it untouched.
// Exit status: 0 done, 1 a file could not be read, 2 the arguments are wrong.
int runCommand(const QStringList &arguments, QIODevice &out, QIODevice &err);

// The series points as CSV: header "series,utc,daycount,value", then each series in
// visiting order, its points in order; LF line ends, UTF-8.
QByteArray seriesCsv(const TAnalysisResult &result);

QString usageText();

} // namespace Tessmoor
