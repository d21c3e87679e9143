#pragma once
// Two day logs of one sky a sidereal day apart (day 2 runs 3 min 56 s earlier by the
// clock): PRNs 5, 7 and 12 at level 6. PRN 12 weakens to 1 for ten minutes at the same
// sidereal time on both days (an obstruction); PRN 7 drops to 1 from 12:00 on day 2 only.
#include "LogFixture.h"

namespace SiderealFixture {

inline const QDate Day1(2016, 3, 7);
inline const QDate Day2(2016, 3, 8);

// Bursts from `from` up to the second before `to` with these levels for PRNs 5, 7, 12.
inline void span(TLogFixture &f, QTime from, QTime to, const QString &levels) {
    f.prn = QStringLiteral("Sat PRN   : 05,07,12,00,00,00");
    f.level = QStringLiteral("Sat level : ") + levels + QStringLiteral(",0,0,0");
    f.bursts(f.at(from.hour(), from.minute(), from.second()),
             f.at(to.hour(), to.minute(), to.second()).addSecs(-1));
}

inline QStringList day1() {
    TLogFixture f(Day1);
    span(f, QTime(10, 50), QTime(11, 0), QStringLiteral("6,6,6"));
    span(f, QTime(11, 0), QTime(11, 10), QStringLiteral("6,6,1"));
    span(f, QTime(11, 10), QTime(12, 20), QStringLiteral("6,6,6"));
    return f.lines;
}

inline QStringList day2() {
    TLogFixture f(Day2);
    span(f, QTime(10, 45), QTime(10, 56, 4), QStringLiteral("6,6,6"));
    span(f, QTime(10, 56, 4), QTime(11, 6, 4), QStringLiteral("6,6,1"));
    span(f, QTime(11, 6, 4), QTime(12, 0), QStringLiteral("6,6,6"));
    span(f, QTime(12, 0), QTime(12, 15, 2), QStringLiteral("6,1,6"));
    return f.lines;
}

// Seconds since 1899-12-30 of a time on day 2.
inline qint64 onDay2(int h, int m, int s) {
    return qint64(DayCount::fromDate(Day2)) * 86400 + h * 3600 + m * 60 + s;
}

} // namespace SiderealFixture
