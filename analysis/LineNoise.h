#pragma once
// What a load could not take at face value, said to a person: time lines that are not
// written as the receiver writes them, time lines, dates and PDOP values that do not read,
// lines cut at the longest line, and files of the same day that the monitor set aside. Briefly for a label,
// in full for its tooltip.
#include "LogAnalysis.h"

#include <QString>

namespace Tessmoor {

struct TLineNoise {
    QString brief;   // e.g. "3 bad time lines, 1 cut line"; empty when there is nothing to say
    QString details; // lines of text, one fact each; empty when there is nothing to say
};

TLineNoise lineNoise(const TAnalysisResult &result);

// One sentence for each kind of read warning counted: how many, what was done with them,
// and where the first one is (its file's name and line number).
QStringList readWarningTexts(const TReadWarnings &warnings);

// What a load that follows the time lines that count could not take at face value, as
// lineNoise says it without the files: its bad time lines (CountedTimeLines.h) and read
// warnings.
TLineNoise timeLineNoise(qint64 badTimeLines, const TReadWarnings &warnings);

// The read warnings alone: briefly ("2 unreadable time lines, 1 cut line") and in full.
TLineNoise readWarningNoise(const TReadWarnings &warnings);

} // namespace Tessmoor
