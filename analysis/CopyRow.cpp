/*
 * Flattens the CR-separated summary and the notes into one tab-separated row.
 */
#include "CopyRow.h"

namespace Tessmoor {

QString copyRow(const QString &summary, const QString &notes) {
    QString row = summary;
    const qsizetype pdop = row.indexOf(QStringLiteral("\rAverage PDOP"));
    if (pdop >= 0)
        row[pdop] = u' ';
    // Must follow the join above, which looks for a CR.
    row.replace(u'\r', u'\t');
    row += u'\t';
    row += notes;
    row += QStringLiteral("\r\n");
    return row;
}

} // namespace Tessmoor
