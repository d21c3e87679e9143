#pragma once
// The one spreadsheet row that "Copy" puts on the clipboard and `--report` prints.
#include <QString>

namespace Tessmoor {

// The summary with its first CR + "Average PDOP" joined by a space, every other CR
// turned into a TAB, then a TAB, the notes, CR and LF.
QString copyRow(const QString &summary, const QString &notes);

} // namespace Tessmoor
