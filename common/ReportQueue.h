#pragma once
// Report lines for a descriptor nobody may be reading (standard error in a pipe that is not
// drained, a stopped terminal): a thread of its own writes them, so a full pipe never stops
// the program's own work. At most MaxBytes wait; what does not fit is dropped, counted, and
// said in one line once the queue has drained.
#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class TReportQueue {
public:
    static constexpr qsizetype MaxBytes = 256 * 1024;

    // `dropNotice(count)`: the line (with its line end) that says `count` lines were dropped.
    TReportQueue(int fd, QByteArray (*dropNotice)(quint64 count), qsizetype maxBytes = MaxBytes);
    // Waits up to a second for the rest to go out; a writer still stuck is left behind.
    ~TReportQueue();
    TReportQueue(const TReportQueue &) = delete;
    TReportQueue &operator=(const TReportQueue &) = delete;

    // Never waits for the descriptor.
    void push(QByteArray line);
    // True once all that was pushed is written (or its write failed), within `timeoutMs`.
    bool drain(int timeoutMs);
    quint64 dropped() const;

private:
    void run();

    const int FFd;
    QByteArray (*FDropNotice)(quint64);
    const qsizetype FMaxBytes;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDrained;
    std::deque<QByteArray> FLines;
    qsizetype FBytes = 0;
    quint64 FDropped = 0; // since the last notice
    quint64 FDroppedTotal = 0;
    bool FWriting = false;
    bool FStop = false;
    std::thread FThread;
};
