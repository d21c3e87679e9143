#pragma once
// The command-line modes of Tessmoor that need no window: `--report`, `--csv`, `--days`,
// `--events`, `--satellites`, `--minutes`, `--verify`, `--help`, `--version`.
#include "LogAnalysis.h"
#include "SeriesCsv.h"

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QStringList>
#include <optional>

namespace Tessmoor {

// Tessmoor's command line, read in one place for the program and its window module.
struct TCommandLine {
    enum TMode {
        Window,
        Report,
        Csv,
        Days,
        Events,
        Satellites,
        Minutes,
        Verify,
        Png,
        Calendar,
        Proof,
        Help,
        Version,
        Error
    };
    TMode mode = Window;
    QStringList files;       // the FILEs of a file mode, of --png or of --proof
    QString pngOut;          // --png OUT.png, --calendar OUT.png
    QSize pngSize{772, 556}; // --size WIDTHxHEIGHT
    bool sizeGiven = false;
    QString proofOut; // --proof OUT.pdf
    QString title;    // --proof's --title TEXT; empty: the default title
    QString error;    // for Error: why, one line
};

// `arguments` without the program name and without the window system's options. No
// argument, or a first one that is no option (the data folder), is the window.
TCommandLine parseCommandLine(const QStringList &arguments);

// Reads the command line; runs the mode that it asks for and returns its exit status, or
// returns nothing for the window and for --png (drawn by the window module), with the
// command line read in `parsed`. Creates no QApplication and needs no display.
std::optional<int> runCommandLine(int argc, char *argv[], TCommandLine *parsed = nullptr);

// True when `argument` (the first) selects one of the modes above or --png, or is an
// unknown option ("--..." naming no folder) that is reported.
bool isCommandOption(const QString &argument);

// One mode on the given devices; `arguments` excludes the program name. Writes to `out`
// only when the whole output is ready, so a failure leaves it untouched.
// Exit status: 0 done, 1 a file could not be read (--verify: a sealed log is not intact),
// 2 the arguments are wrong.
int runCommand(const QStringList &arguments, QIODevice &out, QIODevice &err);
int runCommand(const TCommandLine &commandLine, QIODevice &out, QIODevice &err);

QString usageText();

// `arguments` without the window system's options, "--title" kept for --proof.
QStringList proofArguments(const QStringList &arguments);

// The sizes a picture may have: from the smallest the window can be (its texts no longer fit
// below it) up to a poster.
inline constexpr QSize SmallestPictureSize(640, 480);
inline constexpr QSize LargestPictureSize(8000, 8000);
// "WIDTHxHEIGHT" (e.g. "1600x900") within those sizes; none for any other text.
std::optional<QSize> parsePictureSize(const QString &text);

} // namespace Tessmoor
