#pragma once
// The period's events as `Tessmoor --events` prints them and the window's "Events..."
// view lists them.
#include "DayCount.h"
#include "TimeLineTrack.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace Tessmoor {

// yyyy-mm-ddThh:nn:ss (UTC) of a time in seconds since 1899-12-30.
QString eventTimeText(qint64 seconds);

// A time in seconds as a day count.
inline double eventDayCount(qint64 seconds) {
    return double(seconds) / DayCount::SecondsPerDay;
}

// Header "kind,start,end,minutes", then one line per event in the given order; LF, UTF-8.
void writeEventsCsv(const QList<TEvent> &events, QIODevice &out);
QByteArray eventsCsv(const QList<TEvent> &events);

} // namespace Tessmoor
