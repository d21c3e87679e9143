/*
 * Moves the shown day by one, or returns it unchanged where the step is not allowed, so a refused
 * step shows as an equal date.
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
    // The name is appended as it is, so dataFolder must already end in a delimiter.
    return QFileInfo(dataFolder + DayCount::dayLogName(DayCount::fromDate(before))).isFile() ? before : shown;
}

} // namespace Tessmoor::DayStep
