#pragma once
// "Cardwyn --on-event PROGRAM": runs PROGRAM for each event, with no shell and no arguments,
// the event in its environment: CARDWYN_EVENT, CARDWYN_TIME (UTC, yyyy-mm-ddThh:nn:ss),
// CARDWYN_PORT and CARDWYN_DETAIL. One run at a time; the events that come meanwhile wait in
// order, at most MaxQueued of them (more are dropped and counted). A run that takes longer
// than the time limit is ended. Nothing here waits: the line pipeline keeps its pace
// whatever the program does.
#include "StatusBoard.h"

#include <QJsonObject>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class QProcess;
class QTimer;

namespace Cardwyn {

class TEventRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxQueued = 32;
    static constexpr int DefaultLimitMs = 30000;

    explicit TEventRunner(const QString &program, int limitMs = DefaultLimitMs, QObject *parent = nullptr);
    ~TEventRunner() override;

    // Queues a run for the event; `port` goes into CARDWYN_PORT.
    void run(const TStatusEvent &event, const QString &port);

    const QString &program() const { return FProgram; }
    quint64 runs() const { return FRuns; }
    quint64 failures() const { return FFailures; }
    quint64 dropped() const { return FDropped; }
    quint64 ended() const { return FEnded; }
    const QString &lastFailure() const { return FLastFailure; }
    bool busy() const;
    qsizetype queued() const { return FQueue.size(); }
    // At the end: waits, at most `limitMs`, for the run going and those queued (the day's
    // "sealed" event goes out before the process ends). True when none is left.
    bool drain(int limitMs);
    // For the status: program, runs, failures, dropped, the last failure.
    QJsonObject facts() const;

Q_SIGNALS:
    // A run could not start, failed or was ended: what happened, for standard error.
    void OnFailure(const QString &message);
    // A run is over (whatever its outcome); the queue moves on.
    void OnFinished();

private:
    struct TRun {
        TStatusEvent event;
        QString port;
    };
    void startNext();
    void finishRun(const QString &failure);

    QString FProgram;
    QProcess *FProcess = nullptr;
    QTimer *FLimit;
    QQueue<TRun> FQueue;
    QString FCurrentEvent;
    bool FLimitHit = false;
    quint64 FRuns = 0;
    quint64 FFailures = 0;
    quint64 FDropped = 0;
    quint64 FEnded = 0;
    QString FLastFailure;
};

} // namespace Cardwyn
