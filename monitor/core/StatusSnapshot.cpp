#include "StatusSnapshot.h"

#include <QMutexLocker>

namespace Cardwyn {

void TStatusSnapshot::publish(std::shared_ptr<const TStatusFacts> facts) {
    // The old copy is let go outside the lock: a reader may still hold it.
    const QMutexLocker lock(&FMutex);
    FFacts.swap(facts);
    FPublished.start();
}

TStatusSnapshot::TRead TStatusSnapshot::latest() const {
    const QMutexLocker lock(&FMutex);
    return {FFacts, FFacts ? FPublished.elapsed() : 0};
}

} // namespace Cardwyn
