#pragma once
// Which day the arrows and the keys "," "<" "." ">" step to, free of widgets.
#include <QDate>
#include <QString>

namespace Tessmoor::DayStep {

// Forward only while the shown day lies before the current UTC day (`utcNow` a day count).
QDate next(const QDate &shown, double utcNow);
// Back only onto a day whose log lies in the data folder.
QDate previous(const QDate &shown, const QString &dataFolder);

} // namespace Tessmoor::DayStep
