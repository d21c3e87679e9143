#pragma once
// The emulator without a window: the capture's replay, the tick schedule that follows the
// clock, starting and stopping, the serial link (one TLinkSession: designed settings, stored
// settings, the run-only port, Setup, retries), the pause while the port is lost, and a
// capture that changed on disk. The window and the headless run bind to its signals.
#include "ComPort.h"
#include "CorvaineOptions.h"
#include "LineReplay.h"
#include "TickSchedule.h"

#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class TLinkSession;

namespace Corvaine {

// The key the port settings are kept under (the port adds its own sub-key "ComPort").
inline const char *const SettingsPath = "HKEY_CURRENT_USER\\Software\\Ostwyn\\Corvaine";

class TReplayCore : public QObject {
    Q_OBJECT
public:
    // Creation: the capture indexed, the stored port settings loaded (a first run creates
    // the key and finds no port), the run's own port applied. `drivers` give the port its
    // byte streams (the system's when empty; tests plug in a cable).
    explicit TReplayCore(const TCorvaineOptions &options = TCorvaineOptions(), QObject *parent = nullptr,
                         TComPort::TDriverFactory drivers = {});
    ~TReplayCore() override;

    const TLineReplay &replay() const { return FReplay; }
    const TComPort &port() const;
    QString portName() const;
    // Sending is wanted (also after a failed start, until Stop).
    bool sending() const { return FSending; }
    // The port went away while sending and is being reopened.
    bool portLost() const { return FPortLost; }
    bool retrying() const;
    // Bursts sent since the last start of sending.
    qint64 burstsSent() const { return FBursts; }
    // "Port /dev/ttyS0 · 12 bursts sent · line 48 of 14,400": what the replay is doing (with
    // "· 3 late ones given up" after the bursts sent when the schedule gave any up).
    QString statusText() const;

    // A person's Send / Stop. A failed open throws EError with the system's reason; sending
    // stays wanted with the port closed and retried as at the program's own start
    // (OnPortLost), and the next press returns to idle.
    void ButtonSendClick();
    // The program's own start of sending (--send without a window): a port that cannot be
    // opened is reported by OnPortLost and retried at a growing interval.
    void start();
    // Stops sending and closes the port; retries end.
    void stop();
    // Com Setup: the dialog behind a callback (true for OK). Throws EError when the
    // settings cannot be stored or the port not reopened.
    void setup(const std::function<bool(TComPort &)> &dialog);
    // One tick: one burst when sending (the schedule's timer calls it; tests call it by hand).
    void TimerSecondsTimer();

    void setSpeed(double speed);
    void setRestamp(bool on);
    void setLoop(bool on);
    void setStartAt(std::optional<QTime> time);
    // The start time as a person writes it (hh:nn:ss; empty for none). A text that is no
    // time leaves the start as it was and gives false.
    bool setStartAtText(const QString &text);
    QString startAtText() const;
    // The wait between bursts at the present speed.
    double tickIntervalMs() const { return periodNs() / 1e6; }
    // The monotonic clock the schedule follows, in nanoseconds (tests move it by hand).
    void setClock(std::function<qint64()> nowNs);

    // The texts the window and the headless log show.
    static QString portLostText(const QString &reason);
    // "Not sending: <reason> — retrying": the port has not opened since Send.
    static QString notSendingText(const QString &reason);
    // The one of the two that fits now.
    QString troubleText(const QString &reason) const;
    static QString portBackText(const QString &port);
    QString captureChangedText(const TBurst &burst) const;
    // "Lines longer than 64 KB go out cut: 3"; empty when there are none.
    QString longLinesText() const;
    // What is to be known about the replay besides its position: a start time the capture
    // never reaches, lines cut, the active faults.
    QStringList replayNotes() const;

Q_SIGNALS:
    // A tick sent, dropped or failed a burst.
    void OnBurst(const TBurst &burst);
    // Sending stopped by itself: the capture ended (without loop); the reason.
    void OnStopped(const QString &reason);
    // The port went away while sending (or could not be opened at the program's own start):
    // it is retried; `reason` is the system's.
    void OnPortLost(const QString &reason);
    // A retry failed; the next comes after `nextWaitMs`.
    void OnRetryFailed(const QString &reason, int nextWaitMs);
    // The port is open again: sending goes on with the burst that had not gone out.
    void OnPortBack(const QString &port);
    // The capture changed on disk and was indexed afresh (or has no lines now, and is waited
    // for): what happened.
    void OnCaptureChanged(const QString &message);
    // The replay's options, start line or capture changed: what is shown about them.
    void OnReplayChange();

private:
    // Sending from the capture's first line, with nothing sent or lost yet.
    void beginSending();
    void restartSchedule();
    void scheduleTick();
    void TimerTickTimer();
    void losePort(const QString &reason);
    void stopBy(const QString &reason);
    double periodNs() const;

    TCorvaineOptions FOptions;
    TLineReplay FReplay;
    TLinkSession *FLink;
    QTimer *FTimerTick;
    TTickSchedule FSchedule;
    std::function<qint64()> FNowNs;
    bool FSending = false;
    bool FPortLost = false;
    bool FOpenedSinceSend = false; // the port has opened since sending started
    bool FCaptureWaiting = false;  // the capture has no lines since it changed on disk
    qint64 FBursts = 0;
};

} // namespace Corvaine
