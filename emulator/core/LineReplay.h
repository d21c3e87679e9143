#pragma once
// The replay of a captured receiver output, free of widgets: the capture, the position of
// the next line to send, the cutting of one tick's burst, and what the replay options and
// injected faults make of it.
#include "Capture.h"
#include "Faults.h"
#include "StartSearch.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <functional>
#include <optional>

namespace Corvaine {

// Puts bytes on the wire and returns once they are written; throws when the write fails
// (also when the port is not open).
using TLineWriter = std::function<void(const QByteArray &bytes)>;

struct TReplayOptions {
    double speed = 1.0;           // bursts per second
    bool restamp = false;         // time lines carry the time they are sent at
    bool loop = true;             // after the last line, start again at the first; else stop
    std::optional<QTime> startAt; // begin at the first burst at or after this time
};

// What one tick did.
struct TBurst {
    enum TOutcome {
        Sent,    // the burst went out (some lines possibly cut by a fault)
        Dropped, // left out by --drop-bursts
        Silent,  // left out in a spell of silence
        Nothing, // nothing to send: an empty capture, or a replay that has ended
        Failed   // a write failed; the unsent line goes out with the next tick
    };
    TOutcome outcome = Nothing;
    // The line that ended the burst, as it went out (restamped), for the label.
    std::optional<QString> shownLine;
    qsizetype shownIndex = -1;
    // A replay without loop has sent (or left out) the capture's last line.
    bool ended = false;
    QString error;       // for Failed: the write's message
    QString errorDetail; // the same without the port component's name, for a status line
    // The capture changed on disk since it was indexed (cut short, rewritten, replaced):
    // it was indexed afresh before any line of it went out. When it still has lines the
    // replay goes on from the same line number (the first line, when it is now shorter);
    // `captureGone` when it has none, or is no longer there: nothing is sent until it changes
    // again.
    bool captureChanged = false;
    bool captureGone = false;
    // With captureChanged and lines left: the line sending went on from (0 for the first).
    qsizetype resumedAt = -1;
};

class TLineReplay {
public:
    // Indexes the capture. Any failure leaves it empty: a missing capture simply means
    // nothing to send.
    void load(const QString &path);
    void setLines(const QStringList &lines);
    const TCapture &capture() const { return FCapture; }

    // A changed start time applies from the next restart().
    void setOptions(const TReplayOptions &options);
    const TReplayOptions &options() const { return FOptions; }
    void setFaults(const TFaultOptions &faults) { FFaults = TFaults(faults); }
    const TFaultOptions &faults() const { return FFaults.options(); }

    qsizetype lineIndex() const { return FLineIndex; }
    // The line each start of sending begins at: the first, or the one --start-at found.
    qsizetype startIndex() const { return FStartIndex; }
    // --start-at was given but no burst of the capture is at or after that time.
    bool startAtMissed() const { return FStartAtMissed; }

    // Every start of sending begins at the start line, with the faults' running numbers
    // and the silence clock (UtcNow) starting afresh.
    void restart();

    // Sends one tick's burst: from the current line up to and including the next line
    // that begins with "UTC", or up to the last line, after which the replay starts again
    // at the first (or ends, without loop). A failed write ends the burst at once; the
    // line stays on the one that was not sent, so the next tick tries it again. The file's
    // size and modification time are checked before the burst and after each line is read,
    // so a line goes out only as it stood in the capture that was indexed: a change ends the
    // burst there and indexes the capture afresh.
    TBurst sendBurst(const TLineWriter &write);

    // A line as it goes out: its characters in the ANSI code page, then CR LF.
    static QByteArray wireBytes(QStringView line);
    // The time line that closes each burst; the letter case counts.
    static bool endsBurst(QStringView line);
    // The line as restamping sends it at `utc`: a time line with the full layout gets the
    // time and date, any other line stays as it is.
    static QString restamped(const QString &line, const QDateTime &utc);
    // The line index at which a replay from `time` begins (TStartSearch::find).
    static std::optional<qsizetype> findStart(const TCapture &capture, QTime time);

private:
    void findStartIndex();
    // Moves to the line after the current one; false when a replay without loop has ended.
    bool advance();
    void skipBurst(TBurst &result);
    // Indexes the changed capture afresh and says so in the burst.
    void reindex(TBurst &result);

    TCapture FCapture;
    TStartSearch FStartSearch{FCapture};
    TReplayOptions FOptions;
    TFaults FFaults;
    qsizetype FLineIndex = 0;
    qsizetype FStartIndex = 0;
    bool FStartAtMissed = false;
    bool FEnded = false;
    bool FMidBurst = false;     // some lines of the current burst are out
    QByteArray FPendingGarbage; // garbage whose write failed
    quint64 FBurstNumber = 0;
    quint64 FLineNumber = 0;
    QDateTime FStartedAt;
    std::optional<int> FStampOffsetMs; // set by the first burst after each start
};

} // namespace Corvaine
