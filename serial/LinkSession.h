#pragma once
// One program's serial link: its port with the designed settings, the settings stored under
// the program's own key (loaded, or the design stored, at start), a port given for one run
// that is used but never stored, the Setup sequence (the dialog behind a callback), opening
// with the system's reason, and a lost port reopened at a growing interval. No widget: the
// programs' cores sit on it and say what they make of its signals.
#include "ComPort.h"
#include "Errors.h"
#include "RetryInterval.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class TTimer;

// A program's designed port settings and the registry path it keeps them under (the port
// appends its own sub-key "ComPort").
struct TLinkDesign {
    QString registryPath;
    QString port;
    TBaudRate baudRate = TBaudRate::br9600;
    TDataBits dataBits = TDataBits::db8;
    TStopBits stopBits = TStopBits::sb1;
    TParity parity = TParity::None;
    TFlowControl flowControl = TFlowControl::None;
    bool dtr = true;
    // The port's byte streams; the system's drivers when empty.
    TComPort::TDriverFactory drivers;
};

// A port that could not be opened.
struct TOpenFailure {
    QString message; // the port's message with the system's reason, for a person
    QString reason;  // the system's reason alone ("No such file or directory"), for a status
    QString detail;  // the message without the port component's name, for a status line
};

// The same thrown where a person asked for the open (Setup's reopen): the box shows the
// message, and whoever goes on retrying takes the reason as it is.
class EOpenFailure : public EError {
public:
    explicit EOpenFailure(TOpenFailure failure) : EError(failure.message), FFailure(std::move(failure)) {}
    const TOpenFailure &failure() const { return FFailure; }

private:
    TOpenFailure FFailure;
};

class TLinkSession : public QObject {
    Q_OBJECT
public:
    // The port with the designed settings; nothing is loaded or stored yet. The retries wait
    // `retryFirstMs` first, doubling up to `retryMaxMs`.
    explicit TLinkSession(const TLinkDesign &design, int retryFirstMs = 1000, int retryMaxMs = 30000,
                          QObject *parent = nullptr);
    ~TLinkSession() override;

    // Settings are stored under the design's path (a port name at least): the program has
    // run here before.
    bool settingsStored() const;
    // Loads the stored settings (a failure keeps what was read before it; the key is created
    // when missing). Returns false when the load failed.
    bool load();
    // Stores the current settings (the run-only port stays out). Throws EError
    // "COM Port Error: Failed to store settings".
    void store();
    // At start: `load()` when `stored`, else the design is stored; the store's failure
    // message, if any, is returned rather than thrown (there is nobody to show it to yet).
    std::optional<QString> loadOrStore(bool stored);
    // Uses `port` for this run only: Setup stores the other settings but keeps the stored
    // port, unless another port is chosen in it.
    void setRunOnlyPort(const QString &port);

    const TComPort &port() const { return *FPort; }
    QString portName() const { return FPort->Port(); }
    bool isOpen() const { return FPort->Connected(); }

    // Opens the port; nothing when it opened (or was open), else why not.
    std::optional<TOpenFailure> open();
    // Closes the port and ends any retries.
    void close();
    // Writes and waits until the bytes have left (see TComPort::Write); throws EError.
    void write(const QByteArray &bytes);

    // Setup: the port is closed, set to 4800 baud without flow control (the receiver's own
    // rate, whatever was stored), the dialog runs (true for OK), the settings are stored
    // (also after Cancel) and the port is opened again when it was open. Retries wait while
    // the dialog shows and go on after it. A failed store throws, leaving the port closed;
    // a failed reopen throws EOpenFailure.
    void setup(const std::function<bool(TComPort &)> &dialog);
    bool inSetup() const { return FInSetup; }

    // Tries to open the port again later, the first time after `retryFirstMs`, each later
    // time after twice the wait before, up to `retryMaxMs`; OnRetrying before each try,
    // OnRetryFailed after each failed one, OnReopened once it opens.
    void retryLater();
    // A restart: closes the port now and opens it again after `pauseMs`. That reopen is no
    // retry (no OnRetrying); when it fails, retries follow as after retryLater().
    void restartAfter(int pauseMs);
    void cancelRetries();
    // A retry or a restart's reopen is pending (also while Setup holds it).
    bool retrying() const;
    // The wait before the retry now pending.
    int retryWaitMs() const { return FRetryWaitMs; }
    // Reopened by a retry and no byte received or sent since: a loss now goes on the one before.
    bool silentSinceReopen() const { return FSilentSinceReopen; }

Q_SIGNALS:
    // Bytes received, in order of arrival.
    void OnBytes(const QByteArray &bytes);
    void OnOpened(const QString &port);
    // After every close, on purpose or not (before OnLost).
    void OnClosed();
    // The port closed by itself: "the device went away" (unplugged, the far end of a virtual
    // cable closed), or for a network port why the connection broke.
    void OnLost(const QString &reason);
    // A retry is about to try the port; `retries` counts the tries since retryLater() or
    // restartAfter().
    void OnRetrying(int retries);
    // A retry, or a restart's reopen, failed; the next retry comes after `nextWaitMs`.
    void OnRetryFailed(const TOpenFailure &failure, int nextWaitMs);
    // A retry or a restart's reopen opened the port.
    void OnReopened(const QString &port);

private:
    void TimerRetryTimer();
    // The next try after the growing interval's next wait.
    void scheduleRetry();
    void armRetry(int waitMs);

    TComPort *FPort;
    TLinkDesign FDesign;
    std::optional<QString> FRunOnlyPort;
    QString FStoredPort; // the port name the settings hold while a run-only port is used
    TTimer *FTimerRetry;
    TRetryInterval FRetry;
    int FRetryWaitMs = 0;
    int FRetries = 0;
    bool FRetryWanted = false;    // retrying, possibly held by Setup
    bool FRestartPending = false; // the pending try is a restart's reopen
    bool FInSetup = false;
    // Reopened by a retry and no byte received or sent since: lost again, it is the same lost
    // port (a driver whose every wait fails opens fine and is lost at once), so the retries go
    // on counting and waiting longer instead of starting over.
    bool FSilentSinceReopen = false;
};
