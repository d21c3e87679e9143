#pragma once
// The series points as CSV (`Tessmoor --csv`, the window's "Save CSV..."): written in
// blocks as the rows are made, so that no text of the whole period sits in memory.
#include "LogAnalysis.h"

#include <QByteArray>
#include <QIODevice>

namespace Tessmoor {

// Header "series,utc,daycount,value", then each series in visiting order, its points in
// order: utc as yyyy-mm-ddThh:nn:ss, daycount with nine decimals (halves away from zero),
// value as %g with six digits; LF line ends, UTF-8.
void writeSeriesCsv(const TAnalysisResult &result, QIODevice &out);
QByteArray seriesCsv(const TAnalysisResult &result);

} // namespace Tessmoor
