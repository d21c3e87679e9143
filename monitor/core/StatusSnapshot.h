#pragma once
// The monitor's state as the status board last published it, for readers in other threads
// (the status server): one copy swapped in whole, so a reader never sees half of a change and
// never waits for the monitor's thread; its age tells a reader whether that thread still runs.
#include <QElapsedTimer>
#include <QMutex>
#include <memory>

namespace Cardwyn {

struct TStatusFacts;

class TStatusSnapshot {
public:
    struct TRead {
        std::shared_ptr<const TStatusFacts> facts; // none before the first publication
        qint64 ageMs = 0;                          // since it was published
    };

    void publish(std::shared_ptr<const TStatusFacts> facts);
    TRead latest() const;

private:
    mutable QMutex FMutex;
    std::shared_ptr<const TStatusFacts> FFacts;
    QElapsedTimer FPublished;
};

} // namespace Cardwyn
