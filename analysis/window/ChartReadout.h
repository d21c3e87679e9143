#pragma once
// The text of the readout at the cursor, free of widgets: the time of the point under the
// cursor and the value of each series of that chart there.
#include <QList>
#include <QLocale>
#include <QString>

namespace Tessmoor::ChartReadout {

struct TValue {
    QString name;  // the series' title, as in the legend
    double value;  // the series' value at the shown time
    QString label; // the axis' own text for that value (fix type, lock mode), if it has one
};

// "10:42  Strength 6.3  Num good 5.0  2D/3D fix 3D": times in seconds since 1970 UTC; the time
// is led by its date (as the date ticks write it) when the shown range from `lower` to
// `upper` covers more than one calendar day. Values show one decimal, or their label.
QString text(double seconds, double lower, double upper, const QList<TValue> &values, const QLocale &locale);

// "gap 10:04 to 10:20 (15 min)" for the cursor over a gap in the log, from `from` to `to`
// (seconds since 1970 UTC): the baseline the series drop to there is no value. Longer gaps
// give hours ("(2:05 h)"); times are led by their dates as above.
QString gapText(double from, double to, double lower, double upper, const QLocale &locale);

// A pixel column of a period drawn at its own scale: the span it covers and each series'
// mean, lowest and highest there.
struct TColumnValue {
    QString name;
    double mean, lowest, highest;
    QString lowestLabel, highestLabel; // the axis' texts for those (fix type, lock mode), if any
};
// "10 Dec 12:48–13:52: Strength mean 6.4, min 2.1, max 8.0  2D/3D fix 2D–3D": the span from
// `from` to `to` led by its date as the times above; a labelled series gives its lowest and
// highest state (one, when they are the same).
QString columnText(double from, double to, double lower, double upper, const QList<TColumnValue> &values,
                   const QLocale &locale);

} // namespace Tessmoor::ChartReadout
