#pragma once
// How every program answers its command line when it does not run: bad arguments give one
// line on standard error, the reason and a pointer to --help (never the whole help, which
// a service's journal would repeat at every start), and exit status 2; --help and
// --version print on standard output and give 0.
#include <QString>

#include <cstdio>

namespace CommandLineExit {

inline constexpr int UsageStatus = 2;

// "<Program>: <reason> Try '<Program> --help'." on one line; the reason ends with a full
// stop (one is added unless it ends with one, or with ! or ?).
QString usageErrorLine(const QString &program, const QString &reason);
// Writes that line on `stream` (in the journal's form when it is the journal's) and returns
// UsageStatus.
int usageError(const QString &program, const QString &reason, std::FILE *stream = stderr);
// "<Program> <version>".
QString versionLine(const QString &program);
int printVersion(const QString &program, std::FILE *stream = stdout);
int printHelp(const QString &text, std::FILE *stream = stdout);

} // namespace CommandLineExit
