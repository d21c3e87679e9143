#pragma once
// One row per day log, each the analysis of that file alone: the table behind
// `Tessmoor --days` and the window's "Days..." view.
#include "LogAnalysis.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Tessmoor {

struct TDayRow {
    QString file; // the name without its folder
    QString date; // yyyy-mm-dd of the first valid time line; empty without one
    qint64 lines = 0;
    std::array<qint64, 3> fixes{};        // none, 2D, 3D
    std::array<qint64, 3> modes{};        // inactive, coarse, fine (in control mode: inactive, 0, control)
    std::optional<double> pdopAverage;    // as the summary prints it, two decimals
    std::optional<qint64> seekingPercent; // as the summary prints it, whole
    qint64 loggedMinutes = 0;
    std::optional<qint64> longestGapMinutes; // none without a valid time line
    // The time lines that do not count, and the three kinds they are of.
    qint64 badTimeLines = 0;        // = unreadableTimeLines + invalidDates + misshapenTimeLines
    qint64 unreadableTimeLines = 0; // time lines whose time of day does not read
    qint64 invalidDates = 0;        // time lines whose date does not read or exist
    qint64 misshapenTimeLines = 0;  // time lines that read, but not with two digits in every field
    qint64 cutLines = 0;            // lines read cut to TextReader::LongestLine
    qint64 unreadablePdop = 0;      // PDOP lines whose value does not read
    qint64 shortSilences = 0;       // runs of a minute up to the gap without a time line
    qint64 shortSilenceMinutes = 0; // their minutes, as each event counts them
    // Files the monitor moved aside beside this log ("<name>.unreadable-<n>"), whose lines
    // are in no analysis (no column).
    QStringList setAside;

    // Shares for the day chart, in percent; none when nothing was counted.
    std::optional<double> percent3D() const;
    std::optional<double> percentFine() const;
    double percentLogged() const; // of the 1440 minutes of a day
};

// The column names, in order.
QStringList dayColumns();

TDayRow dayRow(const QString &path, const TAnalysisResult &result);

// The fields of a row as the CSV writes them, in column order.
QStringList dayFields(const TDayRow &row);

// Analyses each file alone, in ascending name order, and names the files set aside beside
// each. Throws EFileError for the first file in that order that cannot be read.
QList<TDayRow> analyseDays(const QStringList &paths);

// Header line and one line per row, LF line ends, UTF-8.
QByteArray daysCsv(const QList<TDayRow> &rows);

// A CSV field, quoted when it holds a comma, a quote or a line break.
QString csvField(const QString &text);

} // namespace Tessmoor
