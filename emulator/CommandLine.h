#pragma once
// The emulator's command line. Without options the program behaves as it always has:
// the capture in the working folder, the stored port, sending on the user's Send.
#include "Faults.h"
#include "LineReplay.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Corvaine {

inline constexpr int DefaultTickMs = 1000;
// The bursts a second a replay may be given, on the command line and in the window.
inline constexpr double MinSpeed = 0.01;
inline constexpr double MaxSpeed = 1000;
inline constexpr int SpeedDecimals = 2;
inline const char *const DefaultReplayFile = "VELKORTX90L5B.txt";

struct TCorvaineOptions {
    QString replayFile = QString::fromLatin1(DefaultReplayFile);
    bool replayFileGiven = false; // named by --replay, so it must be there
    std::optional<QString> port;  // this run only, never stored
    bool sendAtStart = false;
    bool headless = false;      // no window: sends from the start, reports on standard error
    int tickMs = DefaultTickMs; // the length of a second; shortened by tests only
    TReplayOptions replay;
    TFaultOptions faults;
    // The wait before the first attempt to reopen a lost port, and its ceiling.
    int retryFirstMs = 1000;
    int retryMaxMs = 30000;
};

struct TCommandLine {
    enum TAction { Run, ShowHelp, ShowVersion, Fail };
    TAction action = Run;
    TCorvaineOptions options;
    QString helpText;
    QString error; // for Fail: what was wrong, one line
};

// A time of day written hh:nn:ss (00:00:00 to 23:59:59); nothing for any other text.
std::optional<QTime> parseTimeOfDay(const QString &text);
// The same written out, as parseTimeOfDay reads it.
QString timeOfDayText(QTime time);

// Why a replay file named on the command line cannot be replayed (missing, not a regular
// file, unreadable); empty when it can be read.
QString replayFileProblem(const QString &path);

// Parses the arguments (the program's name first, as in argv).
TCommandLine parseCommandLine(const QStringList &arguments);

} // namespace Corvaine
