/*
 * Lays out and paints a calendar as a grid of square cells, months down and days of the month
 * across, with a title above and a colour scale below. cellSize derives the cell from the
 * rectangle; cellRect, dayAt and paint all start from it, so a hit test matches the picture only
 * when it gets the same rectangle and calendar as the painting did. cellRect turns a day's index
 * into a place and dayAt turns a place back into an index. Nothing is kept between calls.
 */
#include "CalendarPicture.h"

#include "DesignedFont.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace Tessmoor::CalendarPicture {
namespace {
constexpr double MonthColumn = 70; // month names at the left
constexpr double Head = 36;        // title, then the days' numbers
constexpr double Foot = 40;        // the scale
constexpr double Margin = 8;

// Sized in pixels, not points, because the text boxes it must fit in are laid out in pixels.
QFont font(int pixels, bool bold = false) {
    QFont f = DesignedFont::sans(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The tighter of the two directions decides, so the cells stay square. Whole pixels keep the rows
// and columns evenly spaced. An area of 768 by 340 with 12 months gives 682 / 31 = 22 and 264 / 12
// = 22. In a very small area the floor of 2 wins and the grid runs past the edge, where paint
// clips it.
double cellSize(const QRectF &area, const TCalendar &calendar) {
    const double byWidth = (area.width() - MonthColumn - 2 * Margin) / 31;
    const double byHeight = (area.height() - Head - Foot) / std::max(1, calendar.months());
    return std::max(2.0, std::floor(std::min(byWidth, byHeight)));
}
} // namespace

// Two straight blends that meet at 0.5, so the middle colour is reached exactly. 0.25 lies halfway
// between the first two and gives (233, 129, 60). Goodness outside 0 to 1 takes the nearer end's
// colour.
QColor scaleColour(double g) {
    g = std::clamp(g, 0.0, 1.0);
    const QColor bad(215, 48, 39), middle(250, 210, 80), good(26, 152, 80);
    const QColor &a = g < 0.5 ? bad : middle;
    const QColor &b = g < 0.5 ? middle : good;
    const double t = g < 0.5 ? g * 2 : (g - 0.5) * 2;
    // On 8 bits a channel, as a picture holds it.
    return QColor(qRound(a.red() + (b.red() - a.red()) * t), qRound(a.green() + (b.green() - a.green()) * t),
                  qRound(a.blue() + (b.blue() - a.blue()) * t));
}

// `day` must be a valid index into calendar.days. The row counts months across year ends: from
// November 2023, a day in January 2024 gives 12 + 1 - 11 = 2. One pixel less than the pitch leaves
// a line between neighbours.
QRectF cellRect(const QRectF &area, const TCalendar &calendar, qsizetype day) {
    const double size = cellSize(area, calendar);
    const QDate first = calendar.firstMonth();
    const QDate date = calendar.days[day].date;
    const int month = (date.year() - first.year()) * 12 + date.month() - first.month();
    return QRectF(area.left() + Margin + MonthColumn + (date.day() - 1) * size,
                  area.top() + Head + month * size, size - 1, size - 1);
}

std::optional<qsizetype> dayAt(const QRectF &area, const TCalendar &calendar, const QPointF &point) {
    if (calendar.days.isEmpty())
        return std::nullopt;
    const double size = cellSize(area, calendar);
    // Tested before the casts below: int() cuts towards zero, so a point just left of or above the
    // grid would otherwise land in the first column or row.
    const double x = point.x() - area.left() - Margin - MonthColumn, y = point.y() - area.top() - Head;
    if (x < 0 || y < 0)
        return std::nullopt;
    const int dayOfMonth = int(x / size) + 1, month = int(y / size);
    if (dayOfMonth > 31 || month >= calendar.months())
        return std::nullopt;
    // Each row has room for 31 days, so the places after a shorter month's end, such as 30
    // February, hold no day.
    const QDate monthStart = calendar.firstMonth().addMonths(month);
    if (dayOfMonth > monthStart.daysInMonth())
        return std::nullopt;
    // The count of days since the first of the first month serves as the index, which holds only
    // while calendar.days starts on that date and has one entry per date, up to the end of the
    // last month.
    return calendar.firstMonth().daysTo(monthStart.addDays(dayOfMonth - 1));
}

// The inverse of cellSize: 12 months ask for 768 by 340. A calendar without months still gets the
// height of one row.
QSize preferredSize(const TCalendar &calendar) {
    return QSize(int(MonthColumn + 2 * Margin + 31 * 22),
                 int(Head + Foot + std::max(1, calendar.months()) * 22));
}

void paint(QPainter &painter, const QRectF &area, const TCalendar &calendar, TCalendarFigure figure,
           const QLocale &locale) {
    // The clip, pens, brush and fonts set below are undone by the restore at the end, so the
    // caller's painter comes back as it was.
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    const double size = cellSize(area, calendar);
    const double cellsLeft = area.left() + Margin + MonthColumn;

    painter.setPen(Qt::black);
    painter.setFont(font(12, true));
    QString title = QStringLiteral("Days by %1").arg(calendarFigureTitle(figure));
    if (!calendar.days.isEmpty())
        title += QStringLiteral(", %1 to %2")
                     .arg(locale.toString(calendar.days.constFirst().date, QStringLiteral("MMM yyyy")),
                          locale.toString(calendar.days.constLast().date, QStringLiteral("MMM yyyy")));
    painter.drawText(QRectF(area.left() + Margin, area.top() + 2, area.width() - 2 * Margin, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(font(9));
    for (int d = 1; d <= 31; ++d)
        painter.drawText(QRectF(cellsLeft + (d - 1) * size, area.top() + 20, size, 14), Qt::AlignCenter,
                         QString::number(d));
    for (int m = 0; m < calendar.months(); ++m) {
        const QDate month = calendar.firstMonth().addMonths(m);
        painter.drawText(QRectF(area.left() + Margin, area.top() + Head + m * size, MonthColumn - 4, size),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         locale.toString(month, QStringLiteral("MMM yyyy")));
    }

    for (qsizetype i = 0; i < calendar.days.size(); ++i) {
        const TCalendarDay &day = calendar.days[i];
        const QRectF cell = cellRect(area, calendar, i);
        // Such a day has no row to read, so it must leave the loop before the figure and the noise
        // test below.
        if (!day.row) {
            painter.fillRect(cell, NoLogColour);
            painter.setPen(QPen(QColor(190, 190, 190), 1));
            painter.drawLine(cell.bottomLeft(), cell.topRight());
            continue;
        }
        // A log that yields no value for this figure stays white, which keeps it apart from a
        // value at the red end of the scale.
        if (const std::optional<double> value = calendarFigure(*day.row, figure))
            painter.fillRect(cell, scaleColour(calendarGoodness(*value, figure)));
        else
            painter.fillRect(cell, Qt::white);
        if (isNoisyDay(*day.row)) {
            // The pen is 2 wide and centred on the outline, so drawing it one pixel further in
            // keeps the frame inside the cell. Without NoBrush the rectangle could cover the
            // colour just filled.
            painter.setPen(QPen(NoisyFrame, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }

    // The scale, and what the marks mean.
    const double y = area.top() + Head + calendar.months() * size + 10;
    const double width = std::min(240.0, area.width() / 3);
    for (int x = 0; x < int(width); ++x)
        painter.fillRect(QRectF(cellsLeft + x, y, 1, 10), scaleColour(x / width));
    painter.setPen(Qt::black);
    painter.setFont(font(9));
    // Red is at the left for each figure. A long gap is bad, so its numbers run down from 120+ to
    // 0, while the others run up from 0 to 100.
    const bool gaps = figure == TCalendarFigure::LongestGap;
    painter.drawText(QRectF(cellsLeft, y + 11, 60, 14), Qt::AlignLeft,
                     gaps ? QStringLiteral("120+") : QStringLiteral("0"));
    painter.drawText(QRectF(cellsLeft + width - 60, y + 11, 60, 14), Qt::AlignRight,
                     gaps ? QStringLiteral("0") : QStringLiteral("100"));
    const double keys = cellsLeft + width + 20;
    painter.fillRect(QRectF(keys, y, 10, 10), NoLogColour);
    painter.drawText(QRectF(keys + 14, y - 2, 80, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("no log"));
    painter.setPen(QPen(NoisyFrame, 2));
    painter.drawRect(QRectF(keys + 90, y, 10, 10));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(keys + 104, y - 2, 160, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("noisy (lines unread)"));
    painter.restore();
}

} // namespace Tessmoor::CalendarPicture
