/*
 * Places the ticks of a time axis and writes its texts, with all times as seconds since 1970 in
 * UTC. planTicks chooses a step from the range and the number of ticks allowed, and tickLabel
 * needs the resulting plan to know whether to write hours or dates, with or without the year.
 * widestLabel decides between hours and dates by the same spansDays test, so the room measured
 * suits the labels drawn. periodText stands apart and puts a range into words. Nothing is kept
 * between calls.
 */
#include "TimeAxis.h"

#include "DayCount.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace Tessmoor::TimeAxis {
namespace {
// subTicks counts the marks between two ticks, which cut the step into subTicks + 1 parts: 300 s
// with 4 gives a mark every 60 s.
struct TStep {
    double seconds;
    int subTicks;
    double origin; // a tick falls here and at every step from it
};

// Within a day: steps that divide the day, so every tick is a round time of day.
constexpr TStep TimeSteps[] = {
    {60, 0, 0},   {120, 1, 0},  {300, 4, 0},   {600, 1, 0},   {900, 2, 0},   {1800, 2, 0},
    {3600, 3, 0}, {7200, 1, 0}, {10800, 2, 0}, {21600, 5, 0}, {43200, 3, 0},
};
// 1970-01-05, a Monday: weeks start there.
constexpr double FirstMonday = 4 * SecondsPerDay;

QDateTime utc(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), QTimeZone::utc());
}

// Counts the worst case, a range that starts on a tick: a span of 4 steps then holds 5 ticks.
bool fits(double span, double step, int maxTicks) {
    return std::floor(span / step) + 1 <= maxTicks;
}

TStep chooseStep(double span, bool dates, int maxTicks) {
    if (!dates) {
        // The table ascends, so the first fit is the finest. A full day with 8 ticks allowed
        // passes over 3 hours (9 ticks) and takes 6 hours (5).
        for (const TStep &s : TimeSteps)
            if (fits(span, s.seconds, maxTicks))
                return s;
        // Reached when even 12 hours gives too many: a full day with 2 ticks allowed can still get
        // 3.
        return TimeSteps[std::size(TimeSteps) - 1];
    }
    if (fits(span, SecondsPerDay, maxTicks))
        return {SecondsPerDay, 3, 0};
    if (fits(span, 2 * SecondsPerDay, maxTicks))
        return {2 * SecondsPerDay, 1, 0};
    double weeks = 1;
    // Doubling ends because planTicks allows at least 2 ticks. For 100 days and 8 ticks, one week
    // would give 15, two weeks give 8 and are taken.
    while (!fits(span, weeks * 7 * SecondsPerDay, maxTicks))
        weeks *= 2;
    // The marks fall on days for a step of one week, on weeks for two or four, and on half the
    // step beyond that.
    const int subTicks = weeks == 1 ? 6 : weeks == 4 ? 3 : 1;
    return {weeks * 7 * SecondsPerDay, subTicks, FirstMonday};
}

qint64 wholeSeconds(double seconds) {
    return std::llround(seconds);
}

bool isMidnight(qint64 seconds) {
    return DayCount::secondOfDay(seconds) == 0;
}
} // namespace

// The extra second keeps a single day with slightly inexact ends on hour labels.
bool spansDays(double lower, double upper) {
    return upper - lower > SecondsPerDay + 1;
}

TTickPlan planTicks(double lower, double upper, int maxTicks) {
    TTickPlan plan;
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper < lower)
        return plan;
    maxTicks = std::max(maxTicks, 2);
    const double span = upper - lower;
    plan.dates = spansDays(lower, upper);
    const TStep step = chooseStep(span, plan.dates, maxTicks);
    plan.step = step.seconds;

    // A tick either side beyond the range places the sub-ticks at the ends.
    const double tolerance = 1e-6;
    // first and last count steps from the origin. The tolerance, a millionth of a step, keeps a
    // tick that lies on the range's edge from being lost to rounding in the division.
    const double first = std::ceil((lower - step.origin) / step.seconds - tolerance);
    const double last = std::floor((upper - step.origin) / step.seconds + tolerance);
    double previous = step.origin + (first - 1) * step.seconds;
    for (double i = first; i <= last + 1; ++i) {
        const double tick = step.origin + i * step.seconds;
        // Each pass fills the gap before its tick. From 00:10 to 01:10 in steps of 30 minutes, the
        // first pass marks 00:10 and 00:20 ahead of the 00:30 tick, and the pass beyond the last
        // tick adds 01:10.
        for (int s = 1; s <= step.subTicks; ++s) {
            const double sub = previous + s * step.seconds / (step.subTicks + 1);
            if (sub >= lower && sub <= upper)
                plan.subTicks.append(sub);
        }
        if (i <= last)
            plan.ticks.append(tick);
        previous = tick;
    }
    if (plan.dates && !plan.ticks.isEmpty())
        plan.withYear = utc(plan.ticks.first()).date().year() != utc(plan.ticks.last()).date().year();
    return plan;
}

// Only the order of the parts comes from the locale: M/d/yy gives "MMM dd yyyy", and yyyy-MM-dd
// gives "yyyy MMM dd".
QString dateLabelFormat(const QLocale &locale, bool withYear) {
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = shortFormat.indexOf(QLatin1Char('d'));
    const qsizetype month = shortFormat.indexOf(QLatin1Char('M'));
    const qsizetype year = shortFormat.indexOf(QLatin1Char('y'));
    const bool monthFirst = month >= 0 && day >= 0 && month < day;
    const QString dayMonth = monthFirst ? QStringLiteral("MMM dd") : QStringLiteral("dd MMM");
    if (!withYear)
        return dayMonth;
    const bool yearFirst = year >= 0 && year < std::min(day, month);
    return yearFirst ? QStringLiteral("yyyy ") + dayMonth : dayMonth + QStringLiteral(" yyyy");
}

QString tickLabel(double seconds, const TTickPlan &plan, const QLocale &locale) {
    const QDateTime at = utc(seconds);
    if (plan.dates)
        return locale.toString(at.date(), dateLabelFormat(locale, plan.withYear));
    return at.toString(QStringLiteral("hh:mm"));
}

QString widestLabel(double lower, double upper, const QLocale &locale) {
    if (!spansDays(lower, upper))
        return QStringLiteral("00:00");
    // Judged by the range's ends, while planTicks looks at the ticks, so room may be kept for a
    // year that the labels then leave out.
    const bool withYear = utc(lower).date().year() != utc(upper).date().year();
    QString widest;
    for (int month = 1; month <= 12; ++month) {
        const QString label = locale.toString(QDate(2026, month, 28), dateLabelFormat(locale, withYear));
        // Longest by number of characters, not by drawn width; month names vary with the locale,
        // so all twelve are tried.
        if (label.size() > widest.size())
            widest = label;
    }
    return widest;
}

QString periodText(double lower, double upper, const QLocale &locale, TPeriodForm form) {
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower)
        return {};
    // Rounding lets an end a fraction of a second off midnight count as midnight below. It can
    // also make both ends equal, hence the later test that to is greater than from.
    const qint64 from = wholeSeconds(lower);
    const qint64 to = wholeSeconds(upper);
    // Days written as the notes write them.
    const QString dayPattern =
        form == TPeriodForm::Full ? QStringLiteral("yyyy-mmm-dd") : QStringLiteral("mmm-dd");
    const auto day = [&locale, &dayPattern](qint64 seconds) {
        return DayCount::format(dayPattern, DayCount::fromDateTime(utc(double(seconds))), locale);
    };
    const auto time = [](qint64 seconds) { return utc(double(seconds)).toString(QStringLiteral("hh:mm")); };
    const bool span = form == TPeriodForm::Span;
    // An end at midnight belongs to the day before: midnight on the 1st to midnight on the 4th is
    // 3 days, named from the 1st to the 3rd.
    if (isMidnight(from) && isMidnight(to) && to > from) {
        const qint64 days = (to - from) / DayCount::WholeSecondsPerDay;
        const QString count = days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
        if (span)
            return count;
        if (days == 1)
            return QStringLiteral("%1, %2").arg(day(from), count);
        return QStringLiteral("%1 to %2, %3").arg(day(from), day(to - DayCount::WholeSecondsPerDay), count);
    }
    const QDate fromDate = utc(double(from)).date();
    const QDate toDate = utc(double(to)).date();
    if (fromDate == toDate)
        return span ? QStringLiteral("%1 to %2").arg(time(from), time(to))
                    : QStringLiteral("%1 %2 to %3").arg(day(from), time(from), time(to));
    // Over more than one calendar day the days are always named, however short the room: a
    // span of hours alone would read as one day. The year is named once when both share it.
    const auto shortDay = [&locale](qint64 seconds) {
        return DayCount::format(QStringLiteral("mmm-dd"), DayCount::fromDateTime(utc(double(seconds))),
                                locale);
    };
    // Only the full form carries years, and the second day repeats the year only when it differs
    // from the first.
    const bool bothYears = form == TPeriodForm::Full && fromDate.year() != toDate.year();
    return QStringLiteral("%1 %2 to %3 %4")
        .arg(span ? shortDay(from) : day(from), time(from), bothYears ? day(to) : shortDay(to), time(to));
}

} // namespace Tessmoor::TimeAxis
