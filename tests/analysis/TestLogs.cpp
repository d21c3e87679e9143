/*
 * Builds day logs in memory from a shape and saves them under the day's log name. dayLines sets up
 * a TLogFixture, which produces one burst a second, and writeDayLog passes those lines to
 * writeLines.
 */
#include "TestLogs.h"

#include "DayCount.h"
#include "LogFixture.h"
#include "TextFile.h"
#include "TextFiles.h"

#include <algorithm>

namespace TestLogs {

QStringList dayLines(const QDate &date, const TLogShape &shape) {
    TLogFixture log(date);
    const QString pdop = shape.withPdop ? QStringLiteral(" 3") : QStringLiteral("12");
    log.pdop = shape.controlMode ? QStringLiteral("PDOP; sats: %1 6").arg(pdop)
                                 : QStringLiteral("PDOP      : ") + pdop;
    log.level = QStringLiteral("Sat level : 5,6,7,4,0,0");
    if (shape.controlMode)
        log.fix = QStringLiteral("Fix, Mode : 3D , Control");
    log.timeLines = shape.withTime;
    const int first = shape.startHour * 3600 + shape.startMinute * 60;
    // The last second is included: 10:00 for 5 minutes runs from 36000 to 36299, 300 bursts. The
    // cap at 86400 stops a long shape at 23:59:59 of its own date.
    const int last = std::min(first + shape.minutes * 60, 86400) - 1;
    const QDateTime midnight = log.at(0, 0, 0);
    if (last >= first)
        log.bursts(midnight.addSecs(first), midnight.addSecs(last));
    return log.lines;
}

QString writeLines(const QString &path, const QStringList &lines) {
    TestFiles::saveLines(path, lines);
    return path;
}

QString writeDayLog(const QString &folder, const QDate &date, const TLogShape &shape) {
    return writeLines(QDir(folder).filePath(DayCount::dayLogName(DayCount::fromDate(date))),
                      dayLines(date, shape));
}

} // namespace TestLogs
