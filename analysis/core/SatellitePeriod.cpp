#include "SatellitePeriod.h"

#include "DayCount.h"
#include "Errors.h"
#include "LogFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Tessmoor {

namespace {

// The day log before the period's first minute, or nothing when there is no such file to
// read: its name whether read or not, empty when none was looked for.
std::optional<TSatelliteResult> readDayBefore(const TSatelliteResult &period, const QStringList &names,
                                              const QString &dataFolder, QString &beforeName) {
    if (period.minutes.isEmpty() || names.isEmpty())
        return std::nullopt;
    const qint64 firstDay =
        *std::min_element(period.minutes.cbegin(), period.minutes.cend()) / DayCount::WholeSecondsPerDay;
    const QString folder =
        QFileInfo(LogFiles::resolve(LogFiles::readingOrder(names).constFirst(), dataFolder)).absolutePath();
    beforeName = DayCount::dayLogName(double(firstDay - 1));
    const QString path = QDir(folder).filePath(beforeName);
    for (const QString &name : names)
        if (QFileInfo(LogFiles::resolve(name, dataFolder)) == QFileInfo(path))
            return std::nullopt; // already part of the period
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return analyseSatellites({path}, QString());
    } catch (const EError &) {
        return std::nullopt; // read as missing: its minutes stay without a partner
    }
}

} // namespace

TSatellitePeriod readSatellitePeriod(const QStringList &names, const QString &dataFolder) {
    TSatelliteResult period = analyseSatellites(names, dataFolder);
    QString beforeName;
    std::optional<TSatelliteResult> before = readDayBefore(period, names, dataFolder, beforeName);
    TSatellitePeriod p;
    p.noise = readWarningNoise(period.warnings);
    const bool hasBefore = before.has_value();
    p.map.setPeriod(std::move(period), std::move(before));
    p.status = QStringLiteral("%1 satellites, %2 minutes")
                   .arg(p.map.prns(TSatelliteOrder::Prn, false).size())
                   .arg(p.map.minutes().size());
    if (!beforeName.isEmpty())
        p.status +=
            hasBefore
                ? QStringLiteral("; the day before from %1").arg(beforeName)
                : QStringLiteral("; no day log %1: the first day has no sidereal partner").arg(beforeName);
    return p;
}

} // namespace Tessmoor
