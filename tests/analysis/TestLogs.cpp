#include "TestLogs.h"

#include "DayCount.h"
#include "TextFile.h"
#include "TextFiles.h"

namespace TestLogs {

QStringList dayLines(const QDate &date, const TLogShape &shape) {
    QStringList lines;
    const int first = shape.startHour * 3600 + shape.startMinute * 60;
    for (int s = first; s < first + shape.minutes * 60 && s < 86400; ++s) {
        if (shape.withTime)
            lines << QStringLiteral("UTC Time  : %1:%2:%3 %4/%5/%6")
                         .arg(s / 3600, 2, 10, QLatin1Char('0'))
                         .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(s % 60, 2, 10, QLatin1Char('0'))
                         .arg(date.day(), 2, 10, QLatin1Char('0'))
                         .arg(date.month(), 2, 10, QLatin1Char('0'))
                         .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        const QString pdop = shape.withPdop ? QStringLiteral(" 3") : QStringLiteral("12");
        lines << (shape.controlMode ? QStringLiteral("PDOP; sats: %1 6").arg(pdop)
                                    : QStringLiteral("PDOP      : ") + pdop);
        lines << QStringLiteral("Sat PRN   : 12,05,07,09,00,00");
        lines << QStringLiteral("Sat level : 5,6,7,4,0,0");
        lines << (shape.controlMode ? QStringLiteral("Fix, Mode : 3D , Control")
                                    : QStringLiteral("Fix, Mode : 3D , Fine"));
    }
    return lines;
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
