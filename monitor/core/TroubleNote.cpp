/*
 * Turns a stream of named events into one line of text about trouble. note() appends an event for
 * which troubleEnd() gives an end name to FOngoing, and an event that matches such an end name
 * moves the entry from there to FLast. text() reads both, and a trouble still lasting comes before
 * an ended one.
 */
#include "TroubleNote.h"

#include "DayCount.h"
#include "EventWatch.h"
#include "LinkStatus.h"

namespace Cardwyn {

namespace {
QString clockOf(double dayCount) {
    return DayCount::clockText(dayCount);
}

QString withDetail(QString text, const QString &detail) {
    return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}
} // namespace

void TTroubleNote::note(const TStatusEvent &event) {
    if (!troubleEnd(event.name).isEmpty()) {
        // The same trouble said again keeps its start.
        for (const TTrouble &t : FOngoing)
            if (t.name == event.name)
                return;
        FOngoing.append({event.name, event.detail, event.time, 0});
        return;
    }
    // Closes the oldest trouble this event ends and stops there; an event that ends none changes
    // nothing.
    for (qsizetype i = 0; i < FOngoing.size(); ++i) {
        if (troubleEnd(FOngoing[i].name) != event.name)
            continue;
        TTrouble ended = FOngoing.takeAt(i);
        ended.end = event.time;
        FLast = ended;
        return;
    }
}

QString TTroubleNote::text(double now) const {
    if (!FOngoing.isEmpty()) {
        // The latest to start is shown; once it ends, an older one still lasting shows again.
        const TTrouble &t = FOngoing.last();
        return withDetail(
            QStringLiteral("%1 since %2 UTC (%3)").arg(t.name, clockOf(t.start), elapsedText(t.start, now)),
            t.detail);
    }
    if (FLast)
        return withDetail(QStringLiteral("Last trouble: %1 from %2 to %3 UTC (%4)")
                              .arg(FLast->name, clockOf(FLast->start), clockOf(FLast->end),
                                   elapsedText(FLast->start, FLast->end)),
                          FLast->detail);
    return QString();
}

} // namespace Cardwyn
