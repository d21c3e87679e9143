/*
 * Turns a set of day logs into a calendar of whole months and rates its days. buildCalendar
 * expands the paths, puts the files in reading order, analyses them and lays the rows over an
 * unbroken run of dates, so that a date's distance from the first is its index in the list. The
 * figure functions then read one number from a row and scale it for display.
 */
#include "CalendarDays.h"

#include "LogFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Tessmoor {

// Counts both end months: November 2024 to February 2025 gives 12 + 2 - 11 + 1 = 4. It relies on
// the days being in date order.
int TCalendar::months() const {
    if (days.isEmpty())
        return 0;
    const QDate a = days.constFirst().date, b = days.constLast().date;
    return (b.year() - a.year()) * 12 + b.month() - a.month() + 1;
}

QStringList TCalendar::setAsideNotes() const {
    QStringList notes;
    for (const TCalendarDay &day : days)
        if (!day.setAside.isEmpty())
            notes.append(QStringLiteral("%1: shown %2; set aside: %3")
                             .arg(day.date.toString(QStringLiteral("yyyy-MM-dd")),
                                  QDir::toNativeSeparators(day.path),
                                  QDir::toNativeSeparators(day.setAside.join(QStringLiteral(", ")))));
    return notes;
}

// A folder gives its own matching readable files by name, without its subfolders; any other path
// is kept as given, unchecked.
QStringList calendarFiles(const QStringList &paths) {
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir dir(path);
            for (const QString &name :
                 dir.entryList({QStringLiteral("*_rx_data.txt")}, QDir::Files | QDir::Readable, QDir::Name))
                files.append(dir.filePath(name));
        } else {
            files.append(path);
        }
    }
    return files;
}

TCalendar buildCalendar(const QStringList &paths) {
    const QStringList files = LogFiles::readingOrder(calendarFiles(paths));
    const QList<TDayRow> rows = analyseDays(files);
    TCalendar calendar;
    QList<std::pair<QDate, qsizetype>> dated;
    // The index i stands for both a row and its file, so the rows must match the files one for
    // one. Rows without a valid date are left out.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QDate date = QDate::fromString(rows[i].date, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            dated.append({date, i});
    }
    if (dated.isEmpty())
        return calendar;
    // The sort must be stable: logs of one date keep their reading order, which decides below
    // which one stands.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Logs of 5 March and 10 April give 1 March to 30 April, 61 days, with 5 March at index 4.
    const QDate first(dated.constFirst().first.year(), dated.constFirst().first.month(), 1);
    const QDate lastDay = dated.constLast().first;
    const QDate last(lastDay.year(), lastDay.month(), lastDay.daysInMonth());
    for (QDate d = first; d <= last; d = d.addDays(1))
        calendar.days.append({d, std::nullopt, QString(), QStringList()});
    // Two logs of one date: the later in reading order stands (as a day opens one file).
    for (const auto &[date, index] : dated) {
        TCalendarDay &day = calendar.days[first.daysTo(date)];
        // The path shown so far moves to the set-aside list before it is replaced: logs A, B and C
        // of one date leave C shown and A, B set aside.
        if (day.row)
            day.setAside.append(day.path);
        day.row = rows[index];
        day.path = QFileInfo(files[index]).absoluteFilePath();
    }
    return calendar;
}

QString calendarFigureTitle(TCalendarFigure figure) {
    switch (figure) {
    case TCalendarFigure::Logged:
        return QStringLiteral("Logged %");
    case TCalendarFigure::ThreeD:
        return QStringLiteral("3D %");
    case TCalendarFigure::Fine:
        return QStringLiteral("Fine/Control %");
    case TCalendarFigure::LongestGap:
        return QStringLiteral("Longest gap (min)");
    }
    return QString();
}

std::optional<double> calendarFigure(const TDayRow &row, TCalendarFigure figure) {
    switch (figure) {
    case TCalendarFigure::Logged:
        return row.percentLogged();
    case TCalendarFigure::ThreeD:
        return row.percent3D();
    case TCalendarFigure::Fine:
        return row.percentFine();
    case TCalendarFigure::LongestGap:
        return row.longestGapMinutes ? std::optional<double>(double(*row.longestGapMinutes)) : std::nullopt;
    }
    return std::nullopt;
}

// The gap's scale is reversed, as a longer gap is worse: 30 minutes give 0.75, while 80 percent
// gives 0.8. Values off the scale are held at its ends.
double calendarGoodness(double value, TCalendarFigure figure) {
    if (figure == TCalendarFigure::LongestGap)
        return 1.0 - std::clamp(value / 120.0, 0.0, 1.0); // two hours and more: as bad as it gets
    return std::clamp(value / 100.0, 0.0, 1.0);
}

bool isNoisyDay(const TDayRow &row) {
    // The unreadable time lines and invalid dates are among the bad time lines.
    const qint64 bad = row.badTimeLines + row.cutLines + row.unreadablePdop;
    // Multiplying avoids a division, so a row without lines needs no special case. Of 1440 lines,
    // 1 bad one is not noisy (1000) but 2 are (2000); exactly one in a thousand is not.
    return bad > 0 && bad * 1000 > row.lines;
}

} // namespace Tessmoor
