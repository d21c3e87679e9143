#pragma once
// qcustomplot.h uses the `signals` and `foreach` keywords, which QT_NO_KEYWORDS removes;
// include it through here.
#define signals Q_SIGNALS
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef foreach
#undef signals
