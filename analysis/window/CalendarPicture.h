#pragma once
// The calendar drawn for any painter and rectangle: one row per month, one cell per day,
// coloured by the chosen figure on its scale, a day without a log crossed out in grey, a
// noisy day framed in black. The window's calendar view and `--calendar` draw through here.
#include "CalendarDays.h"

#include <QColor>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <optional>

class QPainter;

namespace Tessmoor::CalendarPicture {

inline const QColor NoLogColour(232, 232, 232);
inline const QColor NoisyFrame(0, 0, 0);

// A cell's colour for a figure's goodness (0 worst, red; 1 best, green).
QColor scaleColour(double goodness);

// Where the day's cell lies in `area`.
QRectF cellRect(const QRectF &area, const TCalendar &calendar, qsizetype day);
// The day under a point of `area`; none between or outside the cells.
std::optional<qsizetype> dayAt(const QRectF &area, const TCalendar &calendar, const QPointF &point);
// A size at which cells are 22 pixels.
QSize preferredSize(const TCalendar &calendar);

void paint(QPainter &painter, const QRectF &area, const TCalendar &calendar, TCalendarFigure figure,
           const QLocale &locale = QLocale());

} // namespace Tessmoor::CalendarPicture
