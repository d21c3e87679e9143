#pragma once
// When a minute point is made, for the six series and the satellite rows alike: a time
// line of second 00 starts a minute (or, after one, ends it); the next time line of second
// 01 after a minute has ended closes it. The six series give it every time line with a
// valid date, the satellites only those that count (CountedTimeLines.h).
#include "LineRecords.h"

namespace Tessmoor {

class TMinuteRule {
public:
    // True when this time line, of a valid date, closes a minute: its point is made now.
    bool closes(const TLineRecord &timeLine) {
        if (timeLine.flags & TLineRecord::Second00) {
            FState = FState == 0 ? 1 : 2;
            return false;
        }
        if ((timeLine.flags & TLineRecord::Second01) && FState == 2) {
            FState = 1;
            return true;
        }
        return false;
    }

private:
    int FState = 0; // 0: no second-00 line yet, 1: a minute is being gathered, 2: its point is due
};

} // namespace Tessmoor
