/*
 * Turns events into CSV text, one row per event, with the times written by a formatter that
 * remembers recent dates. Rows are built directly in the buffer of a TCsvBlocks, which is told
 * after each row and flushed after the last one. eventsCsv runs the same writer to get the text in
 * memory, so both ways give the same rows.
 */
#include "EventList.h"

#include "CsvBlocks.h"
#include "DayCount.h"

#include <array>
#include <cstdio>

namespace Tessmoor {

QString eventTimeText(qint64 seconds) {
    return DayCount::isoTextOfSeconds(seconds);
}

void TSecondsText::append(QByteArray &to, qint64 seconds) {
    const qint64 days = DayCount::dayOfSeconds(seconds);
    const qint64 s = DayCount::secondOfDay(seconds);
    // The last two dates used are kept as text, the latest in slot 0, because an event may start
    // on one day and end on another. On a miss the slots are swapped; if the other one does not
    // match either, it is the older date and is overwritten.
    if (FDates[0].size == 0 || days != FDates[0].day) {
        std::swap(FDates[0], FDates[1]);
        if (FDates[0].size == 0 || days != FDates[0].day) {
            const QDate date = DayCount::epoch().addDays(days);
            FDates[0].size = std::snprintf(FDates[0].text, sizeof FDates[0].text, "%04d-%02d-%02dT",
                                           date.year(), date.month(), date.day());
            FDates[0].day = days;
        }
    }
    to.append(FDates[0].text, FDates[0].size);
    // For example, second 45296 of the day gives 12, 34 and 56, written as 12:34:56. The eight
    // characters have no terminating zero, so they are appended by size.
    const int parts[3] = {int(s / 3600), int(s / 60 % 60), int(s % 60)};
    char time[8] = {char('0' + parts[0] / 10), char('0' + parts[0] % 10), ':',
                    char('0' + parts[1] / 10), char('0' + parts[1] % 10), ':',
                    char('0' + parts[2] / 10), char('0' + parts[2] % 10)};
    to.append(time, sizeof time);
}

void writeEventsCsv(const QList<TEvent> &events, QIODevice &out) {
    TCsvBlocks csv(out);
    QByteArray &text = csv.text();
    text += "kind,start,end,minutes\n";
    TSecondsText times;
    // Looked up by the number of e.kind, so the entries must stand in the order of the enum's
    // values.
    const std::array<QByteArray, 4> kinds = {
        eventKindText(TEvent::Gap).toLatin1(), eventKindText(TEvent::No3D).toLatin1(),
        eventKindText(TEvent::NotFine).toLatin1(), eventKindText(TEvent::Silence).toLatin1()};
    for (const TEvent &e : events) {
        text += kinds[size_t(e.kind)];
        text += ',';
        times.append(text, e.start);
        text += ',';
        times.append(text, e.end);
        text += ',';
        text += QByteArray::number(e.minutes());
        text += '\n';
        csv.rowDone();
    }
    csv.flush();
}

QByteArray eventsCsv(const QList<TEvent> &events) {
    return csvText([&](QIODevice &out) { writeEventsCsv(events, out); });
}

} // namespace Tessmoor
