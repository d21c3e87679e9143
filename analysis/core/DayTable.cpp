/*
 * Turns the analysis of each log into a row of figures, and the rows into CSV text. analyseDays
 * fixes the reading order first, then pairs paths, results and set-aside files by index, so all
 * these lists must keep that one order. dayRow fills a row from one result, leaving a figure empty
 * where there is nothing to base it on, and daysCsv prints the rows through dayFields, whose order
 * has to match dayColumns.
 */
#include "DayTable.h"

#include "DayCount.h"
#include "LogFiles.h"
#include "NumberFormat.h"

#include <QFileInfo>

namespace Tessmoor {

// Tallies of 10, 30 and 60 give 60.0. A total of 0 gives no value, which also keeps the division
// from 0 by 0.
std::optional<double> TDayRow::percent3D() const {
    const qint64 all = fixes[0] + fixes[1] + fixes[2];
    return all > 0 ? std::optional<double>(100.0 * double(fixes[2]) / double(all)) : std::nullopt;
}

// In control mode dayRow puts 0 in the middle and the control tally last, so this is then the
// share of control.
std::optional<double> TDayRow::percentFine() const {
    const qint64 all = modes[0] + modes[1] + modes[2];
    return all > 0 ? std::optional<double>(100.0 * double(modes[2]) / double(all)) : std::nullopt;
}

// Not limited to 100: 720 minutes give 50.0, and a count above 1440 gives more than 100.
double TDayRow::percentLogged() const {
    return 100.0 * double(loggedMinutes) / 1440.0;
}

// dayFields must give a value for each of these 21 names, in the same order; a new column goes at
// the end of both.
QStringList dayColumns() {
    return {QStringLiteral("file"), QStringLiteral("date"), QStringLiteral("lines"),
            QStringLiteral("fix_none"), QStringLiteral("fix_2d"), QStringLiteral("fix_3d"),
            QStringLiteral("control_inactive"), QStringLiteral("control_coarse"),
            QStringLiteral("control_fine"), QStringLiteral("pdop_average"), QStringLiteral("seeking_percent"),
            QStringLiteral("logged_minutes"), QStringLiteral("longest_gap_minutes"),
            QStringLiteral("bad_time_lines"), QStringLiteral("cut_lines"),
            // Added after the columns above, which scripts may count on.
            QStringLiteral("unreadable_time_lines"), QStringLiteral("invalid_dates"),
            QStringLiteral("unreadable_pdop"), QStringLiteral("short_silences"),
            QStringLiteral("short_silence_minutes"), QStringLiteral("misshapen_time_lines")};
}

TDayRow dayRow(const QString &path, const TAnalysisResult &result) {
    TDayRow row;
    row.file = QFileInfo(path).fileName();
    row.lines = result.lineCount;
    row.badTimeLines = badTimeLines(result.warnings);
    row.cutLines = result.warnings[TReadWarning::CutLine].count;
    row.unreadableTimeLines = result.warnings[TReadWarning::UnreadableTime].count;
    row.invalidDates = result.warnings[TReadWarning::InvalidDate].count;
    row.misshapenTimeLines = result.warnings[TReadWarning::MisshapenTime].count;
    row.unreadablePdop = result.warnings[TReadWarning::UnreadablePdop].count;
    const TPeriodFigures &f = result.figures;
    row.fixes = f.fixTallies;
    row.modes = f.modeTallies;
    // The middle tally is left out here, so it also drops out of the total that percentFine
    // divides by.
    if (result.controlMode)
        row.modes = {f.modeTallies[0], 0, f.modeTallies[2]};
    // The figures exactly as the summary prints them, and only where it prints them.
    if (const std::optional<double> pdop = f.pdopAverage()) {
        // Rounding goes through the printed text and back, so that the stored number equals the
        // printed one: 2.346 becomes 2.35. Without a PDOP average the seeking percentage stays
        // empty too.
        row.pdopAverage = NumberFormat::fixed(*pdop, 2).toDouble();
        if (const std::optional<double> seeking = f.seekingPercent())
            row.seekingPercent = NumberFormat::fixed(*seeking, 0).toLongLong();
    }
    const TTimeLineFacts &t = result.timeLines;
    row.loggedMinutes = t.loggedMinutes;
    if (t.validTimeLines > 0) {
        // The day of the first valid time line sets the window: second 200000 lies in the day that
        // starts at 172800. The gap and silence figures below are taken over that one day, while
        // the logged minutes above are copied as they are.
        const qint64 dayStart = t.first / DayCount::WholeSecondsPerDay * DayCount::WholeSecondsPerDay;
        row.date = DayCount::toDate(double(t.first / DayCount::WholeSecondsPerDay))
                       .toString(QStringLiteral("yyyy-MM-dd"));
        const TTimeLineFacts::TCoverage coverage =
            t.coverage(dayStart, dayStart + DayCount::WholeSecondsPerDay);
        row.longestGapMinutes = coverage.longestSilence / 60;
        row.shortSilences = coverage.shortSilences;
        row.shortSilenceMinutes = coverage.shortSilenceMinutes;
    }
    return row;
}

// Quotes inside are doubled before the outer pair goes on; the other way round the outer pair
// would be doubled too. The text a"b becomes "a""b".
QString csvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A missing figure becomes an empty field instead of being skipped, since skipping it would shift
// the later columns. Only the file name goes through csvField, as dayRow fills the rest with
// numbers and a plain date.
QStringList dayFields(const TDayRow &row) {
    QStringList fields{csvField(row.file), row.date, QString::number(row.lines)};
    for (qint64 n : row.fixes)
        fields.append(QString::number(n));
    for (qint64 n : row.modes)
        fields.append(QString::number(n));
    fields.append(row.pdopAverage ? NumberFormat::fixed(*row.pdopAverage, 2) : QString());
    fields.append(row.seekingPercent ? QString::number(*row.seekingPercent) : QString());
    fields.append(QString::number(row.loggedMinutes));
    fields.append(row.longestGapMinutes ? QString::number(*row.longestGapMinutes) : QString());
    fields.append(QString::number(row.badTimeLines));
    fields.append(QString::number(row.cutLines));
    fields.append(QString::number(row.unreadableTimeLines));
    fields.append(QString::number(row.invalidDates));
    fields.append(QString::number(row.unreadablePdop));
    fields.append(QString::number(row.shortSilences));
    fields.append(QString::number(row.shortSilenceMinutes));
    fields.append(QString::number(row.misshapenTimeLines));
    return fields;
}

QList<TDayRow> analyseDays(const QStringList &paths) {
    const QStringList ordered = LogFiles::readingOrder(paths);
    const QList<TAnalysisResult> results = analyseEachLog(ordered);
    QList<TDayRow> rows;
    for (qsizetype i = 0; i < ordered.size(); ++i)
        rows.append(dayRow(ordered[i], results[i]));
    // Listed after the reading, so that a day's set-aside file is never older news than its log.
    const QList<QStringList> setAside = LogFiles::setAsideFiles(ordered);
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].setAside = setAside[i];
    return rows;
}

QByteArray daysCsv(const QList<TDayRow> &rows) {
    QString csv = dayColumns().join(u',') + u'\n';
    for (const TDayRow &row : rows)
        csv += dayFields(row).join(u',') + u'\n';
    return csv.toUtf8();
}

} // namespace Tessmoor
