/*
 * Turns the read-warning counts of a load into wording for people, in a short and a long form. The
 * short pieces and the full sentences are each built as a list from the same counts, and the two
 * functions that return a TLineNoise join them, with commas for the brief text and line breaks for
 * the details. A count of zero adds no text, so a load without warnings or files set aside gives
 * two empty strings.
 */
#include "LineNoise.h"

#include "LogFiles.h"
#include "TextReader.h"

#include <QDir>
#include <QFileInfo>

namespace Tessmoor {

namespace {
QString counted(qint64 n, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Each kind of read warning in words: what one is, what many are, what was done with
// them, and what one is of the bad time lines.
struct TWarningWords {
    // ofTheBad is null for kinds outside the bad time lines, so it may be read only for the kinds
    // in BadTimeKinds.
    const char *one, *many, *how, *ofTheBad;
};
// Indexed by the warning kind, so the rows must keep the order of that enum. A kind added without
// a row would still compile and leave null pointers here.
constexpr TWarningWords WarningWords[TReadWarning::KindCount] = {
    {"time line", "time lines", "with no readable time of day, left out", "with no readable time of day"},
    {"time line", "time lines",
     "with no valid date, whose time has no day: no minute point, first or last day", "with no valid date"},
    {"time line", "time lines",
     "not written as hh:nn:ss dd/mm/yy with two digits in every field, taken by the charts and the summary "
     "as "
     "their numbers read",
     "not written with two digits in every field"},
    {"PDOP line", "PDOP lines", "with no readable value, counted as no PDOP", nullptr},
    {"line", "lines", "longer than %1 characters, read cut to that length", nullptr}};

// The label's order: the bad time lines together, then the other kinds.
QStringList briefTexts(const TReadWarnings &warnings) {
    QStringList brief;
    if (const qint64 bad = badTimeLines(warnings); bad > 0)
        brief.append(counted(bad, "bad time line", "bad time lines"));
    if (const qint64 n = warnings[TReadWarning::CutLine].count; n > 0)
        brief.append(counted(n, "cut line", "cut lines"));
    if (const qint64 n = warnings[TReadWarning::UnreadablePdop].count; n > 0)
        brief.append(counted(n, "unreadable PDOP", "unreadable PDOPs"));
    return brief;
}
} // namespace

QStringList readWarningTexts(const TReadWarnings &warnings) {
    QStringList texts;
    if (const qint64 bad = badTimeLines(warnings); bad > 0) {
        QStringList kinds;
        for (const TReadWarning::TKind kind : BadTimeKinds)
            if (const qint64 n = warnings[kind].count; n > 0)
                kinds.append(QStringLiteral("%1 %2").arg(n).arg(QLatin1String(WarningWords[kind].ofTheBad)));
        texts.append(
            QStringLiteral("%1 (cut short or garbled on the serial line): left out of the coverage, the "
                           "gaps, the events and the satellites' minutes; %2.")
                .arg(counted(bad, "bad time line", "bad time lines"), kinds.join(QStringLiteral(", "))));
    }
    // The bad time kinds come up again here, after their joint sentence, because only these
    // sentences say where the first such line is.
    for (int kind = 0; kind < TReadWarning::KindCount; ++kind) {
        const TReadWarning &w = warnings[kind];
        if (w.count == 0)
            continue;
        const TWarningWords &words = WarningWords[kind];
        QString how = QString::fromLatin1(words.how);
        // Only this text has a place for a number. It must be filled before the text goes into the
        // sentence below, where a leftover %1 would take the line number instead.
        if (kind == TReadWarning::CutLine)
            how = how.arg(TextReader::LongestLine);
        // The file name goes in last, so a percent sign and digit in it cannot be taken for a
        // place still to fill.
        texts.append(QStringLiteral("%1 %2 (the first: line %3 of %4).")
                         .arg(counted(w.count, words.one, words.many), how)
                         .arg(w.firstLine)
                         .arg(QFileInfo(w.firstFile).fileName()));
    }
    return texts;
}

TLineNoise readWarningNoise(const TReadWarnings &warnings) {
    return {briefTexts(warnings).join(QStringLiteral(", ")), readWarningTexts(warnings).join(u'\n')};
}

TLineNoise lineNoise(const TAnalysisResult &result) {
    QStringList brief = briefTexts(result.warnings);
    QStringList details = readWarningTexts(result.warnings);
    // With a single file, its own line would only repeat the totals.
    if (result.files.size() > 1)
        for (const TFileWarnings &file : result.files)
            if (const QStringList each = briefTexts(file.warnings); !each.isEmpty())
                details.append(QStringLiteral("%1: %2").arg(QFileInfo(file.path).fileName(),
                                                            each.join(QStringLiteral(", "))));
    // analyseLogs fills this list after the analysis is finished; results from analyseEachLog
    // leave it empty. The brief text gets one count, the details one line per path.
    if (!result.setAside.isEmpty()) {
        brief.append(counted(result.setAside.size(), "file set aside", "files set aside"));
        for (const QString &path : result.setAside)
            details.append(QStringLiteral("%1 lies beside the log: the monitor could not continue that "
                                          "file and set it aside; its lines are not in this analysis.")
                               .arg(QDir::toNativeSeparators(path)));
    }
    return {brief.join(QStringLiteral(", ")), details.join(u'\n')};
}

} // namespace Tessmoor
