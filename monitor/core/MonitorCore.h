#pragma once
// The monitor without a window: the serial port and its packetiser, the day log, the
// satellite decoder, the fix state, the receive LED's timing, the silence watchdog and the
// retry rules, and the rule that a port given for one run is never stored. The window and
// the headless logger bind to its signals; nothing here knows a widget.
//
// The line handler keeps this order for every line: the day check (so a line after UTC
// midnight goes into the new day's log); append to the day log; receive LED on, watchdog LED
// off, watchdog re-armed; the label, bars or fix state the line's kind calls for; the minute
// mark; the receive LED's timer.
//
// While the link is wanted (after Run, or at start) it is never given up: a port that
// cannot be opened or that went away is retried on its own at a growing interval, and a
// receiver that stays silent after the first restart gets further restarts at a growing
// interval. Only a person's own Run or Setup reports an open failure (as an EError).
#include "ComPort.h"
#include "DayLog.h"
#include "FixState.h"
#include "LinkSession.h"
#include "LinkStatus.h"
#include "LoggingLine.h"
#include "ReceiverLines.h"
#include "RetryInterval.h"
#include "SatelliteDisplay.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

class TComDataPacket;
class TComPort;
class TLineServer;
class TTimer;

namespace Cardwyn {

// The core's timer intervals in milliseconds; tests shorten them.
struct TMonitorTimings {
    int fixMode = 50;
    int rx = 140;
    // Silence after the last line before the port is restarted.
    int watchdog = 1800;
    // How long a restart keeps the port closed before it opens it again.
    int restartPause = 1800;
    // A port that cannot be opened or went away: first retry, doubling up to the last.
    int retryFirst = 2000;
    int retryMax = 30000;
    // A receiver silent after a restart: the silence allowed doubles up to this.
    int silentMax = 60000;
    // Received lines are on disk at the latest this long after they came, whatever the
    // receiver sends (besides the minute mark, and the write when it falls silent).
    int save = 60000;
};

// How the end of a run went: the port closed and the day log written a last time.
struct TRunEnd {
    enum class TResult {
        Written,    // every line is on disk
        NotLogging, // this monitor stopped writing during the run (TDayLog::lockedBy)
        WriteFailed // the last write failed; the lines are kept
    };
    TResult result = TResult::Written;
    // NotLogging: why; WriteFailed: the write's error.
    QString reason;
    // Lines received that are not on disk.
    qsizetype unsaved = 0;
};

struct TMonitorOptions {
    // Port for this run only: used instead of the stored one and never stored.
    std::optional<QString> port;
    // Folder of the day logs; the current working folder when empty.
    QString logFolder;
    // Why the day logs are not in the working folder, for the logging line; empty when they are.
    QString logFolderNote;
    // The port's byte streams; the system's drivers when empty (tests plug in a cable).
    TComPort::TDriverFactory drivers;
    TMonitorTimings timings;
};

class TMonitorCore : public QObject {
    Q_OBJECT
public:
    // The fixed path the port settings are stored under ("\ComPort" is appended).
    static const QString ComPortRegistryPath;
    // The port the design names, before any stored settings are loaded.
    static const QString DesignedPort;

    // The creation steps: stop string, port settings loaded (or the designed ones stored at
    // a first run), the day log opened. A failed first store is kept in storeFailure().
    explicit TMonitorCore(TMonitorOptions options = {}, QObject *parent = nullptr);
    ~TMonitorCore() override;

    // The port and its settings, to be read; the core alone opens, closes and sets it.
    const TComPort &port() const;
    // The line packetiser, to be read (its stop string, what its bound cut).
    const TComDataPacket &packets() const;
    // Bytes as the port hands them over (for tests and benchmarks).
    void feed(const QByteArray &bytes);
    // Every received line goes, as received and with CR LF, to the server's clients.
    void shareLines(TLineServer &server);
    // The core's timers, to be read.
    const TTimer &fixModeTimer() const { return *TimerFixMode; }
    const TTimer &rxTimer() const { return *TimerRX; }
    const TTimer &watchdogTimer() const { return *TimerWatchdog; }
    const TTimer &saveTimer() const { return *TimerSave; }

    // The line handler: one received line as its bytes, without CR LF.
    void ComDataPacketPacket(const QByteArray &raw);
    // The same for a line given as text (encoded in the ANSI code page).
    void receiveText(const QString &line);

    // The program's own Run at start: opens the port, or keeps retrying quietly.
    void start();
    // A person's Run / Stop. Stops when the port is open or being retried; otherwise opens
    // it, and when that fails keeps retrying and throws EError with the system's reason.
    void ButtonRunClick();
    // Setup: closes the port, forces 4800 baud without flow control, runs the dialog (true
    // for OK), stores the settings (a run-only port stays out of them), reopens the port if
    // it was open. A failed store or reopen throws EError.
    void setup(const std::function<bool(TComPort &)> &dialog);
    // Before the last write: no line may arrive while the day log is written. Stops retries.
    void closePort();
    // At the window's close: the fix-state, receive LED, watchdog and retry timers stop.
    void stopTimers();
    // Writes the day log a last time (when logging is on). Throws EFileError when it fails;
    // the lines are kept, so calling again retries.
    void closeDayLog();
    // The end of a run without a window to ask: the port closed, the day log written a last
    // time (not when this monitor stopped writing), never throwing.
    TRunEnd endRun();
    // The last way out for the lines not yet on disk: a rescue file, whose path it returns;
    // when none can be written, `to` says why and then holds every such line, one a line
    // (and the path is empty).
    QString rescueUnsaved(std::FILE *to);

    void TimerFixModeTimer();
    void TimerRXTimer();
    void TimerWatchdogTimer();
    // Writes the lines not yet on disk (when logging is on); armed by the first of them.
    void TimerSaveTimer();

    // "Log to disk": read at each write.
    bool logging() const { return FLogging; }
    void setLogging(bool on);
    // Received lines are not reaching the disk: logging is off or the last write failed.
    bool notWriting() const { return !FLogging || FDayLog.failing(); }
    // The port, the day log, its last write and today's lines, for the logging line.
    TLoggingFacts loggingFacts() const;

    const TMonitorOptions &options() const { return FOptions; }
    std::optional<QString> storeFailure() const { return FStoreFailure; }
    const TSatelliteDecoder &satellites() const { return FSatellites; }
    const TDayLog &dayLog() const { return FDayLog; }
    TFixState FixState() const { return FFixState; }
    TFixState ShownFixState() const { return FShownFixState; }
    // The link is wanted open.
    bool Running() const { return FRunning; }
    // Restarts and reopen attempts the program made by itself since it started.
    int RetryCount() const { return FRetryCount; }
    // Why the last of them was made, and when (a day count; 0 before any).
    const QString &retryReason() const { return FRetryReason; }
    double lastRetryAt() const { return FRetryAt; }
    // A retry or a restart's reopen is waiting.
    bool retrying() const;
    // The wait before it, in milliseconds.
    int retryWaitMs() const;
    // What the link is doing: receiving, silent, lost, waiting, stopped...
    const TLinkStatus &linkStatus() const { return FLink; }
    // Its status text now ("Silent for 7 min (since 10:23:19 UTC), retry 15"); empty while
    // lines arrive.
    QString quietStatus() const;
    // The icon resource the application shows: the fix state's, GREYLED while what is shown
    // is old, and the fix state's with NotWritingSuffix while lines arrive but are not written.
    QString iconName() const;
    bool receiveLed() const { return FReceiveLed; }
    // When the last line arrived (a day count; 0 before any): the one time the status board
    // and the event watch read.
    double lastLineAt() const { return FLastLineAt; }
    bool watchdogLed() const { return FWatchdogLed; }

Q_SIGNALS:
    // Every line the packetiser hands over, as received, after the core has handled it.
    void OnLineBytes(const QByteArray &raw);
    // A line of a kind that a label shows (every kind but None).
    void OnLine(ReceiverLines::LineKind kind, const QString &line);
    // Bars, PRN labels and summary after a level line.
    void OnSatelliteView(const TSatelliteView &view);
    // The icon resource the application should show now.
    void OnIcon(const QString &resourceName);
    void OnReceiveLed(bool on);
    void OnWatchdogLed(bool on);
    // Running() changed (the Run button's caption follows it).
    void OnRunningChange(bool running);
    void OnPortOpened(const QString &port);
    // The program restarted or retried the port by itself: the count and why.
    void OnRetry(int count, const QString &reason);
    // linkStatus() changed (its state, port, reason or retry count).
    void OnLinkStatus(const TLinkStatus &status);
    // The day log's write failure appeared, changed or cleared (empty message).
    void OnLogStatus(const QString &failure);
    // "Log to disk" was switched.
    void OnLoggingChange(bool on);
    // A day log that could not be continued was moved aside: the message says where.
    void OnDayLogMovedAside(const QString &message);
    // A day was closed (a day change or the close): the head of its seal, to publish.
    void OnDaySealed(const TSealHead &head);
    // A seal disagreed with its day log at a day's start, or a record could not be written.
    void OnSealWarning(const QString &message);
    // A new UTC day's log was started.
    void OnDayChange(const QString &fileName);
    // The packetiser cut a line at its bound.
    void OnLineCut(qint64 droppedBytes, qint64 linesCutSoFar);

private:
    void createTimers();
    // Opens the port; on failure says why.
    std::optional<TOpenFailure> tryOpen();
    // Run: the link is wanted from now on; opens the port, or says why not and retries it.
    std::optional<TOpenFailure> run();
    void setRunning(bool running);
    // The port failed or went away: the status says so and the session retries it.
    void scheduleRetry(const QString &reason);
    // The status of a port being retried.
    void showRetrying(const QString &reason);
    void countRetry();
    void setLink(TLinkState state, double since, const QString &reason = QString());
    void emitLink();
    void updateIcon();
    // The port opened: the watchdog also guards a port that never brings a line.
    void afterOpen();
    void portClosedByItself(const QString &reason);
    void leaveQuiet();
    // The lines not yet on disk are appended now (logging on), as at a minute mark.
    void saveUnwritten();
    // Keeps TimerSave running while lines wait for the disk.
    void armSave();

    TLinkSession *FSession;
    TComDataPacket *FPacket;
    TTimer *TimerFixMode, *TimerRX, *TimerWatchdog, *TimerSave;
    TMonitorOptions FOptions;
    std::optional<QString> FStoreFailure;
    TSatelliteDecoder FSatellites;
    TDayLog FDayLog;
    TFixState FFixState = 0;
    TFixState FShownFixState = 3;
    bool FLogging = true;
    bool FRunning = false;
    int FRetryCount = 0;
    QString FRetryReason;
    double FRetryAt = 0;
    // The silence allowed before the next restart (current()): the watchdog's interval,
    // doubled by each restart that brought no line.
    TRetryInterval FSilence;
    double FLastLineAt = 0;
    // A line has arrived since the program started: the window shows received data.
    bool FLinesSeen = false;
    // The port has opened since the last Run (or the start).
    bool FOpenedSinceRun = false;
    // When the port was lost, kept through reopens that bring no byte before the next loss.
    double FLostSince = 0;
    TLinkStatus FLink;
    QString FIconShown;
    bool FIconStarted = false;
    bool FReceiveLed = false;
    bool FWatchdogLed = false;
};

} // namespace Cardwyn
