#pragma once
// The charts' minutes as a table a person can hand on: one row per minute point, the
// values as the charts show them, states as words, nothing for the gaps.
#include "LogAnalysis.h"

#include <QByteArray>

namespace Tessmoor {

// Header "time,strength,good_satellites,fix,pdop,signal_percent,mode", then one row per
// minute of the days the charts show (shownDays) that holds a value of any series, in time
// order. A point made at second 01 of a
// minute describes the minute before (its seconds 01 to 59 and the next second 00): the row's
// time is that minute's start, yyyy-mm-ddThh:nn:00 (UTC). Strength, good satellites and the
// signal share with two decimals, PDOP whole; fix none/2D/3D, mode
// inactive/coarse/fine/control; a blank where the minute had no value of a series. The
// baseline points of gaps are no values: a gap has no rows. LF line ends, UTF-8.
QByteArray minutesCsv(const TAnalysisResult &result);

} // namespace Tessmoor
