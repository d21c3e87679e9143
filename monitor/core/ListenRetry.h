#pragma once
// A --http or --serve address that cannot be bound when the monitor starts (another program
// holds the port, or the interface is not up yet) does not keep the receiver unlogged: the
// monitor logs on, says why the address is not served, and tries again at a growing interval
// until the bind succeeds.
#include "RetryInterval.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace Cardwyn {

class TListenRetry : public QObject {
public:
    // Binds, or returns false with `error` set.
    using TAttempt = std::function<bool(QString *error)>;

    // `report`: where each failed attempt is said (a warning), with the wait before the next.
    TListenRetry(TAttempt attempt, std::FILE *report, QObject *parent = nullptr);

    // The first attempt, at once; on failure the next ones follow by themselves.
    void start();
    bool listening() const { return FListening; }
    int failures() const { return FFailures; }

    static constexpr int FirstWaitMs = 1000;
    static constexpr int MaxWaitMs = 60000;

private:
    void attempt();

    TAttempt FAttempt;
    std::FILE *FReport;
    TRetryInterval FInterval{FirstWaitMs, MaxWaitMs};
    QTimer FTimer;
    bool FListening = false;
    int FFailures = 0;
};

} // namespace Cardwyn
