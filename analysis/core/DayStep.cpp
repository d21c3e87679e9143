/*
 * Steps through and lists days by the log names made from their day numbers, asking the file
 * system which logs are there. The folder and name are joined without a separator, so `dataFolder`
 * must end in one.
 */
#include "DayStep.h"

#include "DayCount.h"

#include <QFileInfo>

namespace Tessmoor::DayStep {

QDate next(const QDate &shown, double utcNow) {
    return DayCount::wholeDays(utcNow) > DayCount::fromDate(shown) ? shown.addDays(1) : shown;
}

QDate previous(const QDate &shown, const QString &dataFolder) {
    const QDate before = shown.addDays(-1);
    return QFileInfo(dataFolder + DayCount::dayLogName(DayCount::fromDate(before))).isFile() ? before : shown;
}

QStringList dayLogs(const QString &dataFolder, const QDate &first, const QDate &last) {
    QStringList paths;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const QString path = dataFolder + DayCount::dayLogName(DayCount::fromDate(d));
        if (QFileInfo(path).isFile())
            paths.append(path);
    }
    return paths;
}

std::optional<QDate> dayOfLog(const QString &path, const QString &dataFolder) {
    const QFileInfo log(path);
    // The date is only a first guess from ten characters: the full name is then rebuilt from it
    // and compared, so extra text after a valid date is refused.
    const QDate date = QDate::fromString(log.fileName().left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid() && log.fileName() == DayCount::dayLogName(DayCount::fromDate(date)) &&
        QFileInfo(dataFolder + log.fileName()) == log)
        return date;
    return std::nullopt;
}

} // namespace Tessmoor::DayStep
