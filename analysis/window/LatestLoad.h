#pragma once
// The loads of one window, one after another as the user asks for them: the latest started
// wins (a load that a later one overtook is dropped when it ends), the window shows the busy
// cursor while a load goes on past a moment, and a load that fails hands its message on in
// its outcome instead of throwing on a thread of its own.
#include "BackgroundJobs.h"
#include "Errors.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Tessmoor {

// What a load gave: its value, or why there is none.
template <class T> struct TLoaded {
    bool ok = false;
    T value{};
    QString error; // the failure's message when not ok
};

class TLatestLoad : public QObject {
public:
    // `busyChanged` runs after the owner's cursor has changed, for a window that says more.
    explicit TLatestLoad(QWidget *owner, std::function<void()> busyChanged = {})
        : QObject(owner), FOwner(owner), FBusyChanged(std::move(busyChanged)),
          FJobs(new TBackgroundJobs(this)) {}

    // Whether a load is under way past the short wait (any, also one overtaken).
    bool isLoading() const { return FUnderWay > 0; }

    // Runs `work` off the owner's thread; `apply` gets its outcome on the owner's thread,
    // before start() returns when it ends within `waitMs`, unless a later start() came first.
    template <class T>
    void start(std::function<T()> work, std::function<void(TLoaded<T> &)> apply, int waitMs = 200) {
        const quint64 generation = ++FGeneration;
        auto later = std::make_shared<bool>(false); // set before the event loop can deliver
        const bool done = FJobs->run<TLoaded<T>>(
            [work = std::move(work)] {
                TLoaded<T> loaded;
                try {
                    loaded.value = work();
                    loaded.ok = true;
                } catch (const EError &e) {
                    loaded.error = e.message();
                }
                return loaded;
            },
            [this, generation, later, apply = std::move(apply)](TLoaded<T> &loaded) {
                if (*later && --FUnderWay == 0)
                    setBusy(false);
                if (generation == FGeneration)
                    apply(loaded);
            },
            waitMs);
        if (!done) {
            *later = true;
            if (FUnderWay++ == 0)
                setBusy(true);
        }
    }

private:
    void setBusy(bool busy) {
        if (busy)
            FOwner->setCursor(Qt::BusyCursor);
        else
            FOwner->unsetCursor();
        if (FBusyChanged)
            FBusyChanged();
    }

    QWidget *FOwner;
    std::function<void()> FBusyChanged;
    TBackgroundJobs *FJobs;
    quint64 FGeneration = 0;
    int FUnderWay = 0;
};

} // namespace Tessmoor
