#pragma once
// Faults the replay can inject so a monitor can be rehearsed against them: left-out bursts,
// spells of silence, lines of random bytes and lines cut short. Every choice is a pure
// function of the seed and a running number, so the same seed gives the same bytes, also
// when a failed write makes a burst go out again.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace Corvaine {

struct TFaultOptions {
    quint64 seed = 1;
    double dropBurstsPercent = 0; // bursts left out, 0-100
    int silenceEveryMinutes = 0;  // 0: never silent
    int silenceSeconds = 0;
    int garbageEvery = 0;       // 0: no garbage
    double cutLinesPercent = 0; // lines ended early, 0-100

    bool dropsBursts() const { return dropBurstsPercent > 0; }
    bool fallsSilent() const { return silenceEveryMinutes > 0 && silenceSeconds > 0; }
    bool sendsGarbage() const { return garbageEvery > 0; }
    bool cutsLines() const { return cutLinesPercent > 0; }
    bool any() const { return dropsBursts() || fallsSilent() || sendsGarbage() || cutsLines(); }
    // The active faults in a few words, e.g. "drop 5% of bursts, silent 5 s every 1 min,
    // seed 1"; empty when none is active.
    QString describe() const;
};

class TFaults {
public:
    explicit TFaults(const TFaultOptions &options = TFaultOptions()) : FOptions(options) {}
    const TFaultOptions &options() const { return FOptions; }

    // Whether the burst with this running number (from 0 at each start of sending) is left out.
    bool dropsBurst(quint64 burst) const;
    // Whether the sending is silent this many milliseconds after it started: for the given
    // seconds at each whole number of the given minutes.
    bool isSilent(qint64 msSinceStart) const;
    // Whether garbage follows the burst with this running number, and the garbage itself:
    // random bytes with no CR or LF among them, the odd-numbered ones (1st, 3rd, ...) left
    // without CR LF so they run into the next line, the even-numbered ones ended by CR LF.
    bool garbageAfter(quint64 burst) const;
    QByteArray garbage(quint64 burst) const;
    // How many characters of a line of `length` go out, for the line with this running
    // number; the line's length itself when it is not cut (a cut line loses its CR LF).
    qsizetype keptLength(quint64 line, qsizetype length) const;

private:
    enum class TKind : quint64 { Drop = 1, Garbage, GarbageByte, Cut, CutLength };
    // A well-mixed 64-bit number for (seed, kind, n, m): splitmix64 over their combination.
    quint64 draw(TKind kind, quint64 n, quint64 m = 0) const;
    bool chance(double percent, TKind kind, quint64 n) const;

    TFaultOptions FOptions;
};

} // namespace Corvaine
