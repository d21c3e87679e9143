/*
 * Turns event times held as whole seconds into ISO-style text, and a list of events into CSV
 * lines.
 */
#include "EventList.h"

#include "DayCount.h"

#include <cstdio>

namespace Tessmoor {

QString eventTimeText(qint64 seconds) {
    // Rounds down, since plain division rounds towards zero: -1 gives day -1 and s = 86399, so
    // 23:59:59 of the day before the epoch.
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const qint64 s = seconds - days * 86400;
    const QDate date = DayCount::epoch().addDays(days);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(),
                  int(s / 3600), int(s / 60 % 60), int(s % 60));
    return QString::fromLatin1(buf);
}

QByteArray eventsCsv(const QList<TEvent> &events) {
    QString csv = QStringLiteral("kind,start,end,minutes\n");
    for (const TEvent &e : events)
        csv += QStringLiteral("%1,%2,%3,%4\n")
                   .arg(eventKindText(e.kind), eventTimeText(e.start), eventTimeText(e.end))
                   .arg(e.minutes());
    return csv.toUtf8();
}

} // namespace Tessmoor
