#pragma once
// Work that may take long (reading day logs) runs on a thread of its own so that the
// window never freezes. A job that ends within a short wait hands over its result before
// run() returns, as if it had run in place; a longer one hands it over later, on the
// owner's thread, in one call. The owner's destruction waits for the jobs under way.
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Tessmoor {

class TBackgroundJobs : public QObject {
public:
    explicit TBackgroundJobs(QObject *owner) : QObject(owner) {}
    ~TBackgroundJobs() override {
        for (const QPointer<QThread> &thread : std::as_const(FThreads))
            if (thread)
                thread->wait();
    }

    // Returns true when `done` has already run, false when it will run later.
    template <class T> bool run(std::function<T()> work, std::function<void(T &)> done, int waitMs = 200) {
        struct TState {
            std::mutex mutex;
            std::condition_variable ended;
            std::optional<T> result;
            bool later = false; // the caller stopped waiting: hand over through the event loop
        };
        auto state = std::make_shared<TState>();
        QThread *thread = QThread::create([state, work = std::move(work), done, this] {
            T result = work();
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->ended.notify_all();
            if (state->later)
                QMetaObject::invokeMethod(
                    this, [state, done] { done(*state->result); }, Qt::QueuedConnection);
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        FThreads.removeAll(nullptr);
        FThreads.append(thread);
        thread->start();
        std::unique_lock lock(state->mutex);
        if (state->ended.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return state->result.has_value(); })) {
            lock.unlock();
            done(*state->result);
            return true;
        }
        state->later = true;
        return false;
    }

private:
    QList<QPointer<QThread>> FThreads;
};

} // namespace Tessmoor
