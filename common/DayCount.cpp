/*
 * Converts between calendar times and a double counting days from 1899-12-30, and writes such
 * counts as text. toDateTime is the central step: format, isoText and clockText go through it and
 * so share its rounding to the millisecond. The clock functions read one replaceable source, and
 * UtcNow turns its answer into a day count.
 */
#include "DayCount.h"

#include <cmath>
#include <cstdio>

namespace DayCount {

QDate epoch() {
    return QDate(1899, 12, 30);
}

double fromDate(const QDate &date) {
    return static_cast<double>(epoch().daysTo(date));
}

double fromTime(int hour, int minute, int second, int msec) {
    return (hour * 3600.0 + minute * 60.0 + second + msec / 1000.0) / SecondsPerDay;
}

double fromDateTime(const QDateTime &dateTime) {
    const QDateTime utc = dateTime.toUTC();
    const QTime t = utc.time();
    return fromDate(utc.date()) + fromTime(t.hour(), t.minute(), t.second(), t.msec());
}

int wholeDays(double dayCount) {
    return static_cast<int>(std::trunc(dayCount));
}

QDate toDate(double dayCount) {
    return epoch().addDays(wholeDays(dayCount));
}

QDateTime toDateTime(double dayCount) {
    // Truncation leaves the sign on the day alone: -1.25 gives day -1 and fraction 0.25, which is
    // 1899-12-29 06:00.
    const int days = wholeDays(dayCount);
    // The time of day of a negative day count is taken from its magnitude.
    const double fraction = std::fabs(dayCount - days);
    qint64 msec = std::llround(fraction * SecondsPerDay * 1000.0);
    QDate date = epoch().addDays(days);
    constexpr qint64 MsecPerDay = WholeSecondsPerDay * 1000;
    // For 1.999999999 the fraction rounds to 86400000 ms, which no QTime can hold, so it becomes
    // 00:00 on 1900-01-01. A negative count steps a day back instead, since its magnitude grows
    // away from zero.
    if (msec >= MsecPerDay) { // rounding reached the next midnight
        msec -= MsecPerDay;
        date = date.addDays(dayCount < 0 ? -1 : 1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec)), Qt::UTC);
}

QString format(const QString &pattern, double dayCount, const QLocale &locale) {
    const QDateTime dt = toDateTime(dayCount);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const int n = pattern.size();
    // Each pass consumes one token. The test for mmm must stay ahead of mm, or a month name would
    // come out as the month number followed by a stray m. Minutes are nn, because mm is the month
    // in either case.
    for (int i = 0; i < n;) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.front() == u'"') {
            // Without a closing quote the rest of the pattern is copied as text and the loop ends.
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += QStringView(pattern).mid(i + 1, end - i - 1);
            i = static_cast<int>(close < 0 ? n : close + 1);
        } else if (rest.startsWith(u"yyyy", Qt::CaseInsensitive)) {
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"mmm", Qt::CaseInsensitive)) {
            out += locale.monthName(d.month(), QLocale::ShortFormat);
            i += 3;
        } else if (rest.startsWith(u"mm", Qt::CaseInsensitive)) {
            out += two(d.month());
            i += 2;
        } else if (rest.startsWith(u"dd", Qt::CaseInsensitive)) {
            out += two(d.day());
            i += 2;
        } else if (rest.startsWith(u"hh", Qt::CaseInsensitive)) {
            out += two(t.hour());
            i += 2;
        } else if (rest.startsWith(u"nn", Qt::CaseInsensitive)) {
            out += two(t.minute());
            i += 2;
        } else {
            out += rest.front();
            ++i;
        }
    }
    return out;
}

namespace {
QString isoText(const QDate &date, qint64 secondOfDay) {
    char text[64];
    const int n =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(),
                      date.day(), int(secondOfDay / 3600), int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return QString::fromLatin1(text, n);
}
} // namespace

QString isoText(double dayCount) {
    const QDateTime t = toDateTime(dayCount);
    // The division drops the milliseconds left by toDateTime, so 12:00:59.999 still reads
    // 12:00:59.
    return isoText(t.date(), t.time().msecsSinceStartOfDay() / 1000);
}

QString isoTextOfSeconds(qint64 seconds) {
    // Stays in integers, and dayOfSeconds rounds down: -1 becomes day -1, second 86399, written
    // 1899-12-29T23:59:59.
    return isoText(epoch().addDays(dayOfSeconds(seconds)), secondOfDay(seconds));
}

QString clockText(double dayCount) {
    return toDateTime(dayCount).toString(QStringLiteral("HH:mm:ss"));
}

QString dayLogName(double dayCount) {
    // The time of day is cut off before formatting, so a count just short of midnight cannot round
    // into the next day's name: 1.999999999 still gives 1899-12-31.
    return format(QStringLiteral("yyyy-mm-dd"), wholeDays(dayCount)) + QStringLiteral("_rx_data.txt");
}

} // namespace DayCount

namespace Clock {
namespace {
Source &source() {
    // Local to the function, so it is built on first use whatever the order in which other static
    // objects are set up.
    static Source s;
    return s;
}
} // namespace

void setSource(Source s) {
    source() = std::move(s);
}

QDateTime utcNow() {
    // A source may answer in any time zone; the conversion is made here, not expected of it.
    return source() ? source()().toUTC() : QDateTime::currentDateTimeUtc();
}

QDateTime localNow() {
    return source() ? source()().toLocalTime() : QDateTime::currentDateTime();
}
} // namespace Clock

double UtcNow() {
    return DayCount::fromDateTime(Clock::utcNow());
}
