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
} // namespace

QStringList readWarningTexts(const TAnalysisResult &result) {
    static const char *const what[TReadWarning::KindCount][3] = {
        {"time line", "time lines", "with no readable time of day, left out"},
        {"time line", "time lines",
         "with no valid date, whose time has no day: no minute point, first or last day"},
        {"PDOP line", "PDOP lines", "with no readable value, counted as no PDOP"},
        {"line", "lines", "longer than %1 characters, read cut to that length"}};
    QStringList texts;
    for (int kind = 0; kind < TReadWarning::KindCount; ++kind) {
        const TReadWarning &w = result.warnings[kind];
        if (w.count == 0)
            continue;
        QString how = QString::fromLatin1(what[kind][2]);
        if (kind == TReadWarning::CutLine)
            how = how.arg(TextReader::LongestLine);
        texts.append(QStringLiteral("%1 %2 (the first: line %3 of %4).")
                         .arg(counted(w.count, what[kind][0], what[kind][1]), how)
                         .arg(w.firstLine)
                         .arg(QFileInfo(w.firstFile).fileName()));
    }
    return texts;
}

TLineNoise lineNoise(const TAnalysisResult &result) {
    TLineNoise noise;
    QStringList brief;
    QStringList details;
    if (result.badTimeLines > 0) {
        brief.append(counted(result.badTimeLines, "bad time line", "bad time lines"));
        details.append(
            QStringLiteral("%1 not written as hh:nn:ss dd/mm/yy with two digits in every field, or not a "
                           "real time and date (cut short or garbled on the serial line): left out of the "
                           "coverage, the gaps and the events.")
                .arg(counted(result.badTimeLines, "time line is", "time lines are")));
    }
    if (result.linesCut > 0)
        brief.append(counted(result.linesCut, "cut line", "cut lines"));
    if (const qint64 pdop = result.warnings[TReadWarning::UnreadablePdop].count; pdop > 0)
        brief.append(counted(pdop, "unreadable PDOP", "unreadable PDOPs"));
    details += readWarningTexts(result);
    if ((result.badTimeLines > 0 || result.linesCut > 0) && result.files.size() > 1)
        for (const TAnalysisResult::TFileCounts &file : result.files)
            if (file.badTimeLines > 0 || file.linesCut > 0)
                details.append(QStringLiteral("%1: %2, %3")
                                   .arg(QFileInfo(file.path).fileName(),
                                        counted(file.badTimeLines, "bad time line", "bad time lines"),
                                        counted(file.linesCut, "cut line", "cut lines")));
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
