#include "LineNoise.h"

#include "LogFiles.h"

#include <QDir>
#include <QFileInfo>

namespace Tessmoor {

namespace {
QString counted(qint64 n, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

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
    if (result.linesCut > 0) {
        brief.append(counted(result.linesCut, "cut line", "cut lines"));
        details.append(QStringLiteral("%1 longer than %2 characters read cut to that length.")
                           .arg(counted(result.linesCut, "line", "lines"))
                           .arg(LogFiles::LongestLine));
    }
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
