/*
 * Moves report lines from any caller to one writer thread. push files a line in FLines or only
 * counts it as dropped, and run takes lines one at a time and writes them with FMutex released, so
 * push never waits on the descriptor. FWake tells the writer of work or a stop; FDrained tells
 * drain that lines, the write in progress and the drop notice are all done.
 */
#include "ReportQueue.h"

#include <cerrno>
#include <chrono>

#ifndef Q_OS_WIN
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {
// All of `bytes`, or as much as the descriptor took before it failed.
void writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
#ifndef Q_OS_WIN
        const auto n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
#else
        const auto n = ::_write(fd, bytes.constData() + done, unsigned(bytes.size() - done));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}
} // namespace

// FThread is declared last in the class, so run() starts only when the mutex, conditions and
// counters exist.
TReportQueue::TReportQueue(int fd, QByteArray (*dropNotice)(quint64), qsizetype maxBytes)
    : FFd(fd), FDropNotice(dropNotice), FMaxBytes(maxBytes), FThread([this] { run(); }) {}

TReportQueue::~TReportQueue() {
    drain(1000);
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    // A writer stuck in a write that never returns must not hold up the end of the program.
    if (drain(0))
        FThread.join();
    else
        FThread.detach();
}

void TReportQueue::push(QByteArray line) {
    {
        std::lock_guard lock(FMutex);
        // The line being written has already left FBytes. With a limit of 10 and 8 waiting, a line
        // of 2 fits and one of 3 is dropped.
        if (FBytes + line.size() > FMaxBytes) {
            ++FDropped;
            ++FDroppedTotal;
            return;
        }
        FBytes += line.size();
        FLines.push_back(std::move(line));
    }
    FWake.notify_one();
}

bool TReportQueue::drain(int timeoutMs) {
    std::unique_lock lock(FMutex);
    return FDrained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return FLines.empty() && !FWriting && FDropped == 0; });
}

quint64 TReportQueue::dropped() const {
    std::lock_guard lock(FMutex);
    return FDroppedTotal;
}

void TReportQueue::run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FLines.empty() || FDropped > 0; });
        if (FLines.empty() && FDropped == 0)
            return; // stopping, nothing left
        QByteArray next;
        if (!FLines.empty()) {
            next = std::move(FLines.front());
            FLines.pop_front();
            FBytes -= next.size();
        } else {
            // Drained: now the count of what did not fit.
            next = FDropNotice(FDropped);
            // Cleared under the lock that read it: a drop during the notice's write counts towards
            // the next notice.
            FDropped = 0;
        }
        // Set before the unlock, or drain could see an empty queue while its last line is still
        // unwritten.
        FWriting = true;
        lock.unlock();
        writeAll(FFd, next);
        lock.lock();
        FWriting = false;
        if (FLines.empty() && FDropped == 0)
            FDrained.notify_all();
    }
}
