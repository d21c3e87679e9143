#pragma once
// Which day the arrows and the keys "," "<" "." ">" step to, which day logs a range of
// days has, and which day a log file is: free of widgets.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace Tessmoor::DayStep {

// Forward only while the shown day lies before the current UTC day (`utcNow` a day count).
QDate next(const QDate &shown, double utcNow);
// Back only onto a day whose log lies in the data folder.
QDate previous(const QDate &shown, const QString &dataFolder);

// The days view opens on this many days before the shown day, and the shown day.
inline constexpr int DaysBefore = 30;
// The day logs of the days from `first` to `last` that lie in the data folder, by day.
QStringList dayLogs(const QString &dataFolder, const QDate &first, const QDate &last);
// The day of the file at `path` when it is a day log of the data folder (named as the
// monitor names them, and lying there); none for any other file.
std::optional<QDate> dayOfLog(const QString &path, const QString &dataFolder);

} // namespace Tessmoor::DayStep
