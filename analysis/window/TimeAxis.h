#pragma once
// The time axis' rules, free of widgets: where the ticks of the charts' bottom axes fall and
// what they read ("hh:mm" within a day, dates in the user's short form over several days),
// what the period label says, and how the readout names a time. Times are the charts' own
// unit, seconds since 1970-01-01 00:00 UTC.
#include "DayCount.h"

#include <QLocale>
#include <QString>
#include <QVector>

namespace Tessmoor::TimeAxis {

using DayCount::SecondsPerDay;

// A span of more than one day (give or take a second) reads as days, otherwise as times.
bool spansDays(double lower, double upper);

struct TTickPlan {
    bool dates = false;    // labels are dates ("05 Jan") rather than times of day ("10:30")
    bool withYear = false; // the span crosses a new year, so dates carry their year
    double step = 0;       // seconds between labelled ticks
    QVector<double> ticks; // labelled ticks within the range, ascending
    QVector<double> subTicks;
};

// Ticks for the range from `lower` to `upper` with at most `maxTicks` labels (at least two are
// allowed): within a day on whole minutes at 1, 2, 5, 10, 15, 30 minutes or 1, 2, 3, 6, 12
// hours; over several days on midnights every 1 or 2 days, or on Mondays every 1, 2, 4...
// weeks. The smallest step that fits is taken. A range that is not finite gets no ticks.
TTickPlan planTicks(double lower, double upper, int maxTicks);

// The pattern of a day and a month (and the year, if asked) in the order of the locale's short
// date: "dd MMM" for most, "MMM dd" where the month comes first.
QString dateLabelFormat(const QLocale &locale, bool withYear);
QString tickLabel(double seconds, const TTickPlan &plan, const QLocale &locale);
// The widest label that ticks over this range may show, to space them in pixels: dates
// carry their year here whenever the range's ends lie in different years.
QString widestLabel(double lower, double upper, const QLocale &locale);

// How fully the period is named: where room is short, the year or the day is left out.
enum class TPeriodForm { Full, WithoutYear, Span };

// The period shown, named by its days: "2026-Jan-01 to 2026-Jan-31, 31 days" for whole days,
// "2026-Jan-15, 1 day" for one, "2026-Jan-15 10:00 to 11:00" or "2026-Jan-14 22:00 to
// Jan-16 03:00" for a part of days (the year twice only when the years differ). Months are
// the locale's abbreviated names, as in the notes. Without the year: "Jan-01 to Jan-31, 31
// days"; the span alone: "31 days", "10:00 to 11:00", but "Jan-14 22:00 to Jan-16 03:00"
// over more than one calendar day. Empty for an empty or endless range.
QString periodText(double lower, double upper, const QLocale &locale, TPeriodForm form = TPeriodForm::Full);

} // namespace Tessmoor::TimeAxis
