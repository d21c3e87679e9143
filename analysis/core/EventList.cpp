/*
 * Prints times as ISO text and events as CSV. For each event writeEventsCsv fills one row buffer,
 * into which TSecondsText writes both times, and appends it to the text of TCsvBlocks, which
 * passes it to the device block by block. The flush at the end hands on the last, partly filled
 * block.
 */
#include "EventList.h"

#include "CsvBlocks.h"
#include "DayCount.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace Tessmoor {

QString eventTimeText(qint64 seconds) {
    return DayCount::isoTextOfSeconds(seconds);
}

char *TSecondsText::write(char *to, qint64 seconds) {
    const qint64 days = DayCount::dayOfSeconds(seconds);
    const qint64 s = DayCount::secondOfDay(seconds);
    if (FDates[0].size == 0 || days != FDates[0].day) {
        // The swap moves the date last used to second place and brings the older one forward, to
        // be used if it fits or overwritten if not. Two days in turn are thus formatted once each.
        // Size is tested as well because day 0 is a real date.
        std::swap(FDates[0], FDates[1]);
        if (FDates[0].size == 0 || days != FDates[0].day) {
            const QDate date = DayCount::epoch().addDays(days);
            FDates[0].size = std::snprintf(FDates[0].text, sizeof FDates[0].text, "%04d-%02d-%02dT",
                                           date.year(), date.month(), date.day());
            FDates[0].day = days;
        }
    }
    std::memcpy(to, FDates[0].text, size_t(FDates[0].size));
    to += FDates[0].size;
    // Second 3725 gives 1, 2 and 5, printed as 01:02:05. No terminating zero is written, so
    // callers go by the returned end.
    const int parts[3] = {int(s / 3600), int(s / 60 % 60), int(s % 60)};
    const char time[8] = {char('0' + parts[0] / 10), char('0' + parts[0] % 10), ':',
                          char('0' + parts[1] / 10), char('0' + parts[1] % 10), ':',
                          char('0' + parts[2] / 10), char('0' + parts[2] % 10)};
    std::memcpy(to, time, sizeof time);
    return to + sizeof time;
}

void TSecondsText::append(QByteArray &to, qint64 seconds) {
    char text[MaxSize];
    to.append(text, write(text, seconds) - text);
}

void writeEventsCsv(const QList<TEvent> &events, QIODevice &out) {
    TCsvBlocks csv(out);
    QByteArray &text = csv.text();
    text += "kind,start,end,minutes\n";
    TSecondsText times;
    // Indexed by the event's kind, so the order here must follow the values of the kinds.
    const std::array<QByteArray, 4> kinds = {
        eventKindText(TEvent::Gap).toLatin1(), eventKindText(TEvent::No3D).toLatin1(),
        eventKindText(TEvent::NotFine).toLatin1(), eventKindText(TEvent::Silence).toLatin1()};
    // A row made whole in place and appended once: a jumping clock lists an event a second.
    char row[16 + 2 * TSecondsText::MaxSize + 32];
    for (const TEvent &e : events) {
        const QByteArray &kind = kinds[size_t(e.kind)];
        char *p = row;
        std::memcpy(p, kind.constData(), size_t(kind.size()));
        p += kind.size();
        *p++ = ',';
        p = times.write(p, e.start);
        *p++ = ',';
        p = times.write(p, e.end);
        *p++ = ',';
        // Even a 64-bit whole number takes at most 20 characters with its sign, so 24 are enough.
        p = std::to_chars(p, p + 24, e.minutes()).ptr;
        *p++ = '\n';
        text.append(row, p - row);
        csv.rowDone();
    }
    csv.flush();
}

QByteArray eventsCsv(const QList<TEvent> &events) {
    return csvText([&](QIODevice &out) { writeEventsCsv(events, out); });
}

} // namespace Tessmoor
