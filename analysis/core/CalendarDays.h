#pragma once
// A year at a glance, free of widgets: one day table row per date from the first log's month
// to the last's, the figure a cell is coloured by, and which days stand out as noisy.
#include "DayTable.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <optional>

namespace Tessmoor {

enum class TCalendarFigure { Logged, ThreeD, Fine, LongestGap };

struct TCalendarDay {
    QDate date;
    std::optional<TDayRow> row; // none: no log for that day
    QString path;               // the log's full path
    QStringList setAside;       // other logs of that date, not shown (full paths), said so
};

struct TCalendar {
    QList<TCalendarDay> days; // every date from the first month's 1st to the last month's end
    QDate firstMonth() const { return days.isEmpty() ? QDate() : days.constFirst().date; }
    int months() const;
    // The logs not shown because another log of their date stands: one line each, for the
    // person who asked ("2025-03-05: shown X; set aside: Y").
    QStringList setAsideNotes() const;
};

// The day logs named (files, and the *_rx_data.txt files of folders), each read alone as
// `--days` reads them. Throws EFileError as analyseDays does.
QStringList calendarFiles(const QStringList &paths);
TCalendar buildCalendar(const QStringList &paths);

// The figure's title ("Logged %", "3D %", "Fine/Control %", "Longest gap (min)").
QString calendarFigureTitle(TCalendarFigure figure);
// The day's figure; none where the row has none (no fix-and-mode line, no time line).
std::optional<double> calendarFigure(const TDayRow &row, TCalendarFigure figure);
// Where the figure lies on its scale, 0 the worst and 1 the best.
double calendarGoodness(double value, TCalendarFigure figure);
// A day whose lines were noisy: more than one in a thousand could not be read as written.
bool isNoisyDay(const TDayRow &row);

} // namespace Tessmoor
