#pragma once
// What a load could not take at face value, said to a person: the bad time lines by why
// (time of day or date that does not read, fields not written as the receiver writes them),
// PDOP values that do not read, lines cut at the longest line, and files of the same day
// that the monitor set aside. Briefly for a label, in full for its tooltip and the command
// line's standard error: every output says the one account of the read warnings.
#include "LogAnalysis.h"

#include <QString>

namespace Tessmoor {

struct TLineNoise {
    QString brief;   // e.g. "3 bad time lines, 1 cut line"; empty when there is nothing to say
    QString details; // lines of text, one fact each; empty when there is nothing to say
};

// The read warnings of a load, each file's when it read several, and the files set aside.
TLineNoise lineNoise(const TAnalysisResult &result);

// The read warnings alone: briefly ("3 bad time lines, 1 cut line, 2 unreadable PDOPs") and
// in full, one fact a line (readWarningTexts).
TLineNoise readWarningNoise(const TReadWarnings &warnings);

// One sentence for the bad time lines together (how many of each kind, what was left out),
// then one for each kind of read warning counted: how many, what was done with them, and
// where the first one is (its file's name and line number).
QStringList readWarningTexts(const TReadWarnings &warnings);

} // namespace Tessmoor
