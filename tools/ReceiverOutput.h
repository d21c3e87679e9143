#pragma once
// Receiver output, one second's burst at a time: the time line first, then position,
// PDOP (or "PDOP; sats:"), satellite numbers, levels, fix and mode, average position,
// each line ended by CR LF. Optional defects: missing seconds, missing second-00 time
// lines, malformed lines. One seed always gives the same bytes.
#include "ReceiverModel.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <string>
#include <vector>

namespace RxGen {

struct TGeneratorOptions {
    QDateTime start;            // UTC, whole seconds
    qint64 durationSeconds = 0; // number of bursts, dropped ones included
    quint64 seed = 1;
    bool controlMode = false; // "PDOP; sats:" lines and the Inactive/Control modes
    TChannels channels = TChannels::Mixed;
    double dropSecondRate = 0;     // chance that a second's whole burst is missing
    double dropMinuteMarkRate = 0; // chance that a second-00 time line is missing
    double malformedRate = 0;      // chance that any one line is malformed
    // The sky repeats every sidereal day: from SiderealDaySeconds after the start on, each
    // second's receiver is the one of a sidereal day before.
    bool sidereal = false;
    // A satellite's signal lost at a place in the sky: its level written as 0 in the
    // seconds [from, until) (UTC), whatever the receiver makes of it otherwise.
    struct TWeakening {
        int prn = 0;
        QDateTime from;
        QDateTime until; // invalid: to the end
    };
    QList<TWeakening> weakenings;
};

inline constexpr qint64 SiderealDaySeconds = 86164;

struct TGeneratorStats {
    qint64 seconds = 0; // seconds covered, dropped ones included
    qint64 droppedSeconds = 0;
    qint64 droppedMinuteMarks = 0;
    qint64 lines = 0; // lines written, malformed ones included
    qint64 malformedLines = 0;
    qint64 bytes = 0;
};

class TReceiverOutput {
public:
    explicit TReceiverOutput(const TGeneratorOptions &options);

    bool atEnd() const { return FSecondsDone >= FOptions.durationSeconds; }
    // UTC date and second of the day of the next burst.
    QDate date() const { return FDate; }
    int secondOfDay() const { return FSecondOfDay; }

    // Appends the next second's burst (nothing when that second is dropped) to `out`.
    void writeNextSecond(std::string &out);

    const TGeneratorStats &stats() const { return FStats; }

private:
    void beginLine();
    void endLine(std::string &out, bool isTimeLine);
    void malform(bool isTimeLine);
    void writeTimeLine();
    void writePosition(const char *label, qint64 lat, qint64 lon, qint64 alt);
    void advanceClock();

    TGeneratorOptions FOptions;
    bool weakened(int prn) const;

    TReceiverModel FModel;
    std::vector<TReceiverModel> FSiderealDay; // the first sidereal day's receivers, for --sidereal
    TRandom FDefects; // a stream of its own, so defects leave the receiver's story unchanged
    QDate FDate;
    int FSecondOfDay = 0;
    int FDay = 0, FMonth = 0, FYear = 0;
    qint64 FSecondsDone = 0;
    std::string FLine; // the line being formatted
    TGeneratorStats FStats;
};

// The whole output in memory: for tests and short captures.
std::string generate(const TGeneratorOptions &options, TGeneratorStats *stats = nullptr);

} // namespace RxGen
