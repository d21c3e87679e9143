/*
 * Builds the tab-separated row in two layers: the longer overload takes the shorter one's finished
 * row, removes its line end, adds the coverage fields and closes it again.
 */
#include "CopyRow.h"

#include <QStringList>

namespace Tessmoor {

QString copyRow(const QString &summary, const QString &notes) {
    QString row = summary;
    // Has to come before the CRs become TABs, as the search needs the CR; a summary without this
    // phrase simply goes on unchanged.
    const qsizetype pdop = row.indexOf(QStringLiteral("\rAverage PDOP"));
    if (pdop >= 0)
        row[pdop] = u' ';
    row.replace(u'\r', u'\t');
    row += u'\t';
    row += notes;
    row += QStringLiteral("\r\n");
    return row;
}

QString copyRow(const QString &summary, const QString &notes,
                const std::optional<TTimeLineFacts::TCoverage> &coverage) {
    QString row = copyRow(summary, notes);
    row.chop(2); // the coverage goes before the row's end
    // Both branches give six fields, so the columns stay aligned; a longest silence of 180 seconds
    // is written as 3.
    const QStringList fields =
        coverage ? QStringList{QString::number(coverage->loggedMinutes),
                               QString::number(coverage->periodMinutes),
                               QString::number(coverage->gapCount),
                               QString::number(coverage->longestSilence / 60),
                               QString::number(coverage->shortSilences),
                               QString::number(coverage->shortSilenceMinutes)}
                 : QStringList{QStringLiteral("0"), QString(),           QStringLiteral("0"),
                               QString(),           QStringLiteral("0"), QStringLiteral("0")};
    for (const QString &field : fields)
        row += u'\t' + field;
    return row + QStringLiteral("\r\n");
}

} // namespace Tessmoor
