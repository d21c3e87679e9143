#pragma once
// Day counts: whole days since 1899-12-30 plus the fraction of the day. Every time
// stamp in the model is one; only the chart layer converts to its own unit.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

namespace DayCount {

inline constexpr double SecondsPerDay = 86400.0;

// Times kept as whole seconds since the epoch (time lines carry whole seconds): the day of
// one, rounded down, and its second of that day.
inline constexpr qint64 WholeSecondsPerDay = 86400;
constexpr qint64 dayOfSeconds(qint64 seconds) {
    return seconds >= 0 ? seconds / WholeSecondsPerDay
                        : (seconds - (WholeSecondsPerDay - 1)) / WholeSecondsPerDay;
}
constexpr qint64 secondOfDay(qint64 seconds) {
    return seconds - dayOfSeconds(seconds) * WholeSecondsPerDay;
}

// Unix time, seconds since 1970-01-01, which is the day count 25569.
inline constexpr double UnixEpoch = 25569.0;
constexpr double toUnixSeconds(double dayCount) {
    return (dayCount - UnixEpoch) * SecondsPerDay;
}
constexpr double fromUnixSeconds(double unixSeconds) {
    return unixSeconds / SecondsPerDay + UnixEpoch;
}

// The epoch as a QDate: 30 December 1899.
QDate epoch();

double fromDate(const QDate &date);
// Time of day from hour, minute, second and millisecond as a fraction of a day.
double fromTime(int hour, int minute, int second, int msec = 0);
// A UTC date-time (other time specs are converted to UTC first).
double fromDateTime(const QDateTime &dateTime);
// Whole-day part: truncation toward zero.
int wholeDays(double dayCount);
// The date of the whole-day part (negative counts use the magnitude's time of day).
QDate toDate(double dayCount);
// UTC date-time of a day count, rounded to the millisecond.
QDateTime toDateTime(double dayCount);

// Formats a day count with the date-time patterns of the system: yyyy, mm, mmm (the
// month's short name in the given locale), dd, hh, nn; "quoted words" are copied
// without their quotes, every other character as it stands.
QString format(const QString &pattern, double dayCount, const QLocale &locale = QLocale());

// The UTC time as "yyyy-mm-ddThh:nn:ss": of a day count (to the second of toDateTime), and
// of whole seconds since the epoch.
QString isoText(double dayCount);
QString isoTextOfSeconds(qint64 seconds);
// The UTC time of day of a day count as "hh:nn:ss".
QString clockText(double dayCount);

// "yyyy-mm-dd_rx_data.txt": the one place where a day log's name is made.
QString dayLogName(double dayCount);

} // namespace DayCount

// The current UTC date and time as a day count, millisecond resolution, read from the
// clock below (the system clock unless a test has put its own in place).
double UtcNow();

namespace Clock {
using Source = std::function<QDateTime()>;
// Replaces the clock UtcNow and localNow read; an empty function restores the system clock.
void setSource(Source source);
QDateTime utcNow();
QDateTime localNow();
} // namespace Clock
