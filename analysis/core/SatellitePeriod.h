#pragma once
// The "Satellites..." view's load, free of widgets: the period's rows, the day log before
// it for the first day's sidereal partners, and what the view says of them.
#include "LineNoise.h"
#include "SatelliteMap.h"

#include <QString>
#include <QStringList>

namespace Tessmoor {

struct TSatellitePeriod {
    TSatelliteMap map;
    // "12 satellites, 1440 minutes; the day before from 2016-03-06_rx_data.txt", or that
    // there is no such day log.
    QString status;
    // What the period's logs could not read as written, as the main window says it.
    TLineNoise noise;
};

// Reads the named logs as one period (as the window's load names them) and the day log
// before the period's first minute, from the folder of its first log, unless the period
// holds it. Throws EError when a log of the period cannot be read; a day before that
// cannot be read counts as missing.
TSatellitePeriod readSatellitePeriod(const QStringList &names, const QString &dataFolder);

} // namespace Tessmoor
