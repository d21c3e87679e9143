/*
 * Puts the troubles counted during a load into words, as a brief text and a detailed one. The
 * table WarningWords supplies the wording for each kind of read warning; briefText takes the short
 * form from it and readWarningTexts the full sentences. addTimeLineNoise combines these with the
 * count of bad time lines for both timeLineNoise and lineNoise, and lineNoise then adds what
 * concerns single files. When nothing was counted and no file was set aside, both texts are empty.
 */
#include "LineNoise.h"

#include "LogFiles.h"
#include "TextReader.h"

#include <QDir>
#include <QFileInfo>

namespace Tessmoor {

namespace {
// Zero takes the plural, as in "0 cut lines", which the lines per file in lineNoise can show.
QString counted(qint64 n, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Each kind of read warning in words: what one is, what many are, what was done with
// them; and, for a label, what one and many are in short.
struct TWarningWords {
    const char *one, *many, *how, *briefOne, *briefMany;
};
// Looked up by TReadWarning::TKind, so the rows must keep that enum's order. Only the cut line's
// row holds a %1, which readWarningTexts fills in.
constexpr TWarningWords WarningWords[TReadWarning::KindCount] = {
    {"time line", "time lines", "with no readable time of day, left out", "unreadable time line",
     "unreadable time lines"},
    {"time line", "time lines",
     "with no valid date, whose time has no day: no minute point, first or last day", "invalid date",
     "invalid dates"},
    {"PDOP line", "PDOP lines", "with no readable value, counted as no PDOP", "unreadable PDOP",
     "unreadable PDOPs"},
    {"line", "lines", "longer than %1 characters, read cut to that length", "cut line", "cut lines"}};

// Returns an empty string for a kind that was not counted; callers test for that to leave it out
// of their list.
QString briefText(const TReadWarnings &warnings, TReadWarning::TKind kind) {
    const qint64 n = warnings[kind].count;
    return n > 0 ? counted(n, WarningWords[kind].briefOne, WarningWords[kind].briefMany) : QString();
}

// Appends to both lists without clearing them. With 3 bad time lines, 2 of them unreadable, and 1
// cut line, the brief list gets "3 bad time lines" and "1 cut line", while the details also get
// the sentence on the 2 unreadable ones.
void addTimeLineNoise(qint64 badTimeLines, const TReadWarnings &warnings, QStringList &brief,
                      QStringList &details) {
    if (badTimeLines > 0) {
        brief.append(counted(badTimeLines, "bad time line", "bad time lines"));
        // The verb is passed along with the noun so that the two agree: "1 time line is not
        // written", "3 time lines are not written".
        details.append(
            QStringLiteral("%1 not written as hh:nn:ss dd/mm/yy with two digits in every field, or not a "
                           "real time and date (cut short or garbled on the serial line): left out of the "
                           "coverage, the gaps, the events and the satellites' minutes.")
                .arg(counted(badTimeLines, "time line is", "time lines are")));
    }
    // Unreadable time lines and invalid dates are among the bad time lines.
    for (const TReadWarning::TKind kind : {TReadWarning::CutLine, TReadWarning::UnreadablePdop})
        if (const QString b = briefText(warnings, kind); !b.isEmpty())
            brief.append(b);
    details += readWarningTexts(warnings);
}
} // namespace

QStringList readWarningTexts(const TReadWarnings &warnings) {
    QStringList texts;
    for (int kind = 0; kind < TReadWarning::KindCount; ++kind) {
        const TReadWarning &w = warnings[kind];
        if (w.count == 0)
            continue;
        const TWarningWords &words = WarningWords[kind];
        QString how = QString::fromLatin1(words.how);
        // The length must be filled in before this text enters the sentence below; a %1 left in it
        // would be taken by the line number there.
        if (kind == TReadWarning::CutLine)
            how = how.arg(TextReader::LongestLine);
        // The file name is inserted last, so a percent sign and digit in it cannot be mistaken for
        // a place marker.
        texts.append(QStringLiteral("%1 %2 (the first: line %3 of %4).")
                         .arg(counted(w.count, words.one, words.many), how)
                         .arg(w.firstLine)
                         .arg(QFileInfo(w.firstFile).fileName()));
    }
    return texts;
}

// There is no total of bad time lines here, so the brief text names every kind counted, unreadable
// time lines and invalid dates included.
TLineNoise readWarningNoise(const TReadWarnings &warnings) {
    QStringList briefs;
    for (int kind = 0; kind < TReadWarning::KindCount; ++kind)
        if (const QString b = briefText(warnings, TReadWarning::TKind(kind)); !b.isEmpty())
            briefs.append(b);
    return {briefs.join(QStringLiteral(", ")), readWarningTexts(warnings).join(u'\n')};
}

TLineNoise timeLineNoise(qint64 badTimeLines, const TReadWarnings &warnings) {
    QStringList brief;
    QStringList details;
    addTimeLineNoise(badTimeLines, warnings, brief, details);
    return {brief.join(QStringLiteral(", ")), details.join(u'\n')};
}

TLineNoise lineNoise(const TAnalysisResult &result) {
    TLineNoise noise;
    QStringList brief;
    QStringList details;
    addTimeLineNoise(result.badTimeLines, result.warnings, brief, details);
    // With a single file the totals already say everything. With several, only the files that have
    // something to report get a line, such as "3 bad time lines, 0 cut lines" after the name.
    if ((result.badTimeLines > 0 || result.linesCut > 0) && result.files.size() > 1)
        for (const TAnalysisResult::TFileCounts &file : result.files)
            if (file.badTimeLines > 0 || file.linesCut > 0)
                details.append(QStringLiteral("%1: %2, %3")
                                   .arg(QFileInfo(file.path).fileName(),
                                        counted(file.badTimeLines, "bad time line", "bad time lines"),
                                        counted(file.linesCut, "cut line", "cut lines")));
    // Does not depend on the counts above: a load whose lines all read well still reports files
    // set aside, as one number in the brief text and one line per path in the details.
    if (!result.setAside.isEmpty()) {
        brief.append(counted(result.setAside.size(), "file set aside", "files set aside"));
        for (const QString &path : result.setAside)
            details.append(QStringLiteral("%1 lies beside the log: the monitor could not continue that "
                                          "file and set it aside; its lines are not in this analysis.")
                               .arg(QDir::toNativeSeparators(path)));
    }
    noise.brief = brief.join(QStringLiteral(", "));
    noise.details = details.join(u'\n');
    return noise;
}

} // namespace Tessmoor
