#pragma once
// What a run of the emulator is given, whether from its command line or by a test: the
// capture, the run-only port, the replay's options and faults, the length of a second and
// the retries of a lost port; with the limits the window's boxes share and the time of day
// as the start time is written.
#include "Faults.h"
#include "LineReplay.h"

#include <QString>
#include <QTime>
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

// A time of day written hh:nn:ss (00:00:00 to 23:59:59); nothing for any other text.
std::optional<QTime> parseTimeOfDay(const QString &text);
// The same written out, as parseTimeOfDay reads it.
QString timeOfDayText(QTime time);

} // namespace Corvaine
