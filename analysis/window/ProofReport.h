#pragma once
// The proof report: a multi-page A4 PDF of a period that a person can hand to an auditor.
// Cover and headline figures, the three charts (drawn, as vectors, by ChartsPicture), the day
// table, the events, the satellites, and every day's seal with the chain's head. Needs Qt Gui
// (QPdfWriter) and the charts' widgets, but no display.
#include "DayTable.h"
#include "LogAnalysis.h"
#include "SatelliteMinutes.h"
#include "SealCheck.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Tessmoor {

// The headline figures, each worked out from the rows `--days` and `--events` print.
struct TProofFigures {
    qint64 days = 0;
    qint64 loggedMinutes = 0;                // sum of logged_minutes
    qint64 periodMinutes = 0;                // 1440 a day
    qint64 fix3d = 0, fixAll = 0;            // sums of fix_3d, and of fix_none + fix_2d + fix_3d
    qint64 fine = 0, modeAll = 0;            // sums of control_fine, and of the three mode columns
    std::optional<qint64> longestGapMinutes; // the largest longest_gap_minutes
    qint64 events = 0;                       // rows of --events over the period
    std::optional<double> pdopAverage;       // mean of the days' pdop_average (days that have one)
};
TProofFigures proofFigures(const QList<TDayRow> &days, const QList<TEvent> &events);

// The day logs of `paths`: files as named, folders as their "*_rx_data.txt" in name order.
QStringList proofLogs(const QStringList &paths);

// Writes the report of `logs` (one period) to `out`. Throws EFileError when a log cannot be
// read or the PDF cannot be written. `now` (a day count) is when it was made.
void writeProofReport(const QStringList &logs, const QString &out, const QString &title, double now);

// "Tessmoor --proof OUT.pdf [--title TEXT] PATH...": on the offscreen platform, no display
// needed; exit status 0 written, 1 a file could not be read or written.
int runProofCommand(int argc, char *argv[], const QString &out, const QString &title,
                    const QStringList &paths);

} // namespace Tessmoor
