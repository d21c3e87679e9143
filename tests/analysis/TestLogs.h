#pragma once
// Day logs written for the window's tests: one burst of receiver lines per second.
#include <QDate>
#include <QDir>
#include <QString>
#include <QStringList>

namespace TestLogs {

struct TLogShape {
    int startHour = 10;
    int startMinute = 0;
    int minutes = 5;
    bool controlMode = false; // "PDOP; sats: " lines and the Inactive/Control modes
    bool withPdop = true;     // PDOP values from 1 to 9, so the summary has its third line
    bool withTime = true;     // time lines at all
};

// The lines of `shape.minutes` whole minutes of `date`, from second 00 of the start minute.
QStringList dayLines(const QDate &date, const TLogShape &shape = {});

// Writes the lines as a day log named after `date` into `folder`; returns its full path.
QString writeDayLog(const QString &folder, const QDate &date, const TLogShape &shape = {});
QString writeLines(const QString &path, const QStringList &lines);

} // namespace TestLogs
