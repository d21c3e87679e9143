#pragma once
// What the "Satellites..." view shows, free of widgets: the period's rows by minute and
// PRN, the order of the PRNs, and each minute's partner one sidereal day earlier, whose
// levels the comparison takes away from this minute's. The GPS sky repeats every sidereal
// day, so an obstruction weakens a satellite at the same sidereal time every day and
// fades in the comparison, while a change of that one day stands out.
#include "SatelliteMinutes.h"

#include <QHash>
#include <QList>
#include <optional>
#include <vector>

namespace Tessmoor {

inline constexpr qint64 SiderealDaySeconds = 86164;
// A minute has a partner when the minutes of the earlier day cover at least this much of
// its span shifted by a sidereal day.
inline constexpr qint64 PartnerCoverSeconds = 30;

enum class TSatelliteOrder { Prn, MeanLevel };

class TSatelliteMap {
public:
    // The shown period, and the day log before it (for the first day's partners), if read.
    void setPeriod(TSatelliteResult period, std::optional<TSatelliteResult> before = std::nullopt);

    const TSatelliteResult &period() const { return FPeriod; }
    const QList<qint64> &minutes() const { return FPeriod.minutes; }
    bool hasBefore() const { return FHasBefore; }

    // The period's minute point nearest `seconds` (the later of two as near); the
    // period must have minutes.
    qint64 nearestMinute(double seconds) const;

    // The PRNs seen in the period (comparing: also those seen at the partner minutes), by
    // PRN ascending, or by the mean level over the period, strongest first.
    QList<qint32> prns(TSatelliteOrder order, bool comparing) const;

    // The PRN's row in the period's minute; nullptr when none.
    const TSatelliteRow *row(qint64 minute, qint32 prn) const;
    // The minute points are a sidereal day apart less 236 s, so a minute's span shifted by
    // a sidereal day falls across two minutes of the earlier day (in regular data 56 s of
    // one and 4 s of the other): its partner is those minutes, each weighted by the
    // seconds it covers. partner() gives the one that covers most.
    std::optional<qint64> partner(qint64 minute) const;
    // The PRN's mean level over the partner minutes, their lines weighted as above; nothing
    // when the minute that covers most has no row of the PRN, or the minute no partner.
    std::optional<double> partnerLevel(qint64 minute, qint32 prn, bool *tracked = nullptr) const;

    // The colour of a cell: the mean level while the PRN was tracked in the minute; when
    // comparing, this minute's mean level less its partner's (a PRN without a row counts
    // 0), where either was tracked and the minute has a partner. NaN stays blank.
    double value(qint64 minute, qint32 prn, bool comparing) const;

    // "2016-03-08 12:04  PRN 07  level 6.25  tracked 58 s"; when comparing, also the level
    // a sidereal day before and the change.
    QString readout(qint64 minute, qint32 prn, bool comparing) const;

private:
    struct TPartner {
        qint64 minute[2] = {0, 0};
        double weight[2] = {0, 0}; // seconds covered / 60
    };
    struct TSpan {
        qsizetype begin = 0, end = 0; // rows of one minute
        bool before = false;          // in the day log before
    };
    const TSatelliteRow *find(qint64 minute, qint32 prn) const;

    TSatelliteResult FPeriod;
    TSatelliteResult FBefore;
    bool FHasBefore = false;
    QHash<qint64, TSpan> FSpans;       // by minute point, period first
    QList<qint64> FAllMinutes;         // the period's and the day before's, ascending
    QHash<qint64, TPartner> FPartners; // period minute -> partner minutes
};

// The strip's cells: one row per PRN given, time across in cells of whole minutes from the
// first minute point, several minutes a cell when the period is long (at most MostColumns
// columns and MostCells cells); each cell the mean of the values of its minutes that are
// not blank (TSatelliteMap::value), NaN when all are.
struct TSatelliteGrid {
    static constexpr qint64 MostColumns = 50000; // a month at one cell a minute
    static constexpr qint64 MostCells = 4000000;
    qint64 firstMinute = 0; // seconds, as minute points
    qint64 cellSeconds = 60;
    int columns = 0;
    int rows = 0;
    std::vector<double> values; // row after row, `columns` each
    double value(int row, int column) const { return values[size_t(row) * size_t(columns) + size_t(column)]; }
};
// Empty (no columns) when the period has no minute or no PRN is given.
TSatelliteGrid satelliteGrid(const TSatelliteMap &map, const QList<qint32> &prns, bool comparing);

} // namespace Tessmoor
