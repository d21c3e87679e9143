#pragma once
// The one spreadsheet row that "Copy" puts on the clipboard and `--report` prints.
#include "TimeLineTrack.h"

#include <QString>
#include <optional>

namespace Tessmoor {

// The summary with its first CR + "Average PDOP" joined by a space, every other CR
// turned into a TAB, then a TAB, the notes, CR and LF.
QString copyRow(const QString &summary, const QString &notes);

// "Copy" after a load: the same row with the coverage after the notes, each field after a
// TAB: minutes logged, minutes possible, gaps, longest gap in minutes, short silences and
// their minutes. Without a valid time line only the counts that are known (0 logged, no
// gap, no silence) are written, the others left blank.
QString copyRow(const QString &summary, const QString &notes,
                const std::optional<TTimeLineFacts::TCoverage> &coverage);

} // namespace Tessmoor
