/*
 * Turns per-minute satellite rows into what a level strip draws: an ordered list of PRNs, a value
 * per minute and PRN, a text readout, and a grid of averaged cells. setPeriod() must come first,
 * since it builds the row spans and partner minutes that the look-ups read. Look-ups by minute and
 * PRN go through find(), which picks the list of the period or of the day before from the span. In
 * a comparison, value() takes partnerLevel() from the current mean, and both the readout and the
 * grid use that result.
 */
#include "SatelliteMap.h"

#include "EventList.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Tessmoor {

void TSatelliteMap::setPeriod(TSatelliteResult period, std::optional<TSatelliteResult> before) {
    FPeriod = std::move(period);
    FHasBefore = before.has_value();
    FBefore = before ? std::move(*before) : TSatelliteResult();
    FSpans.clear();
    FPartners.clear();

    // Rows by minute; a minute that both hold is the period's.
    auto index = [this](const QList<TSatelliteRow> &rows, bool fromBefore) {
        // Finds runs of equal time, so the rows of one minute must stand next to each other: a
        // second run of the same minute would be skipped, because the first entry wins. That is
        // also why the period has to be indexed before the earlier log.
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype j = i;
            while (j < rows.size() && rows[j].time == rows[i].time)
                ++j;
            if (!FSpans.contains(rows[i].time))
                FSpans.insert(rows[i].time, {i, j, fromBefore});
            i = j;
        }
    };
    index(FPeriod.rows, false);
    index(FBefore.rows, true);

    // Minutes that both logs hold are taken once. A repeated point would give the second copy a
    // span of no length.
    QSet<qint64> periodMinutes(FPeriod.minutes.cbegin(), FPeriod.minutes.cend());
    FAllMinutes = FPeriod.minutes;
    for (qint64 m : std::as_const(FBefore.minutes))
        if (!periodMinutes.contains(m))
            FAllMinutes.append(m);
    std::sort(FAllMinutes.begin(), FAllMinutes.end());

    // Each minute's partner: the earlier minutes that its span, shifted by a sidereal day,
    // falls on. A minute point's span runs from the point before (at most 60 s back).
    auto spanStart = [this](qsizetype at) {
        // A gap before a point doesn't stretch its span: after 120, the point 600 covers 540 to
        // 600.
        return at == 0 ? FAllMinutes[at] - 60 : std::max(FAllMinutes[at - 1], FAllMinutes[at] - 60);
    };
    // For m = 86400 the shifted span is 176 to 236. With points 120, 180 and 240, the search finds
    // 240, which covers 180 to 236 (56 s), and the point before it, 180, covers 176 to 180 (4 s).
    for (qint64 m : std::as_const(FPeriod.minutes)) {
        const qint64 end = m - SiderealDaySeconds;
        const qint64 begin = end - 60;
        const qsizetype after =
            std::lower_bound(FAllMinutes.cbegin(), FAllMinutes.cend(), end) - FAllMinutes.cbegin();
        TPartner partner;
        qint64 covered = 0;
        int n = 0;
        for (qsizetype at : {after, after - 1}) {
            if (at < 0 || at >= FAllMinutes.size())
                continue;
            const qint64 overlap = std::min(FAllMinutes[at], end) - std::max(spanStart(at), begin);
            if (overlap <= 0)
                continue;
            partner.minute[n] = FAllMinutes[at];
            partner.weight[n] = double(overlap) / 60.0;
            covered += overlap;
            ++n;
        }
        // With 240 missing from that example, 4 s would be covered and the minute gets no partner.
        // With 180 missing, 56 s are enough and the second slot keeps weight 0, which marks it as
        // unused.
        if (covered >= PartnerCoverSeconds) {
            // Slot 0 must hold the minute that covers most, as partner() and partnerLevel() read
            // it as such. Equal weights keep the later minute there.
            if (n == 2 && partner.weight[1] > partner.weight[0]) {
                std::swap(partner.minute[0], partner.minute[1]);
                std::swap(partner.weight[0], partner.weight[1]);
            }
            FPartners.insert(m, partner);
        }
    }
}

QList<qint32> TSatelliteMap::prns(TSatelliteOrder order, bool comparing) const {
    QMap<qint32, std::pair<qint64, qint64>> seen; // PRN -> level sum, lines over the period
    for (const TSatelliteRow &r : FPeriod.rows) {
        auto &s = seen[r.prn];
        s.first += r.levelSum;
        s.second += r.lines;
    }
    if (comparing)
        for (const TPartner &partner : FPartners)
            for (int k = 0; k < 2; ++k) {
                if (partner.weight[k] <= 0)
                    continue;
                // A minute without rows yields a default span, whose empty range skips the loop.
                const TSpan span = FSpans.value(partner.minute[k]);
                const QList<TSatelliteRow> &rows = span.before ? FBefore.rows : FPeriod.rows;
                // PRNs found at partner minutes alone enter with no lines, so they are listed
                // without affecting any mean of the period.
                for (qsizetype i = span.begin; i < span.end; ++i)
                    if (!seen.contains(rows[i].prn))
                        seen.insert(rows[i].prn, {0, 0});
            }
    QList<qint32> list = seen.keys();
    if (order == TSatelliteOrder::MeanLevel) {
        auto mean = [&seen](qint32 prn) {
            const auto &s = seen[prn];
            // Minus infinity puts PRNs without lines last and avoids a division by zero.
            return s.second > 0 ? double(s.first) / double(s.second)
                                : -std::numeric_limits<double>::infinity();
        };
        // The keys arrive in ascending order and the sort is stable, so PRNs with equal means stay
        // in PRN order.
        std::stable_sort(list.begin(), list.end(), [&](qint32 a, qint32 b) { return mean(a) > mean(b); });
    }
    return list;
}

const TSatelliteRow *TSatelliteMap::find(qint64 minute, qint32 prn) const {
    const auto it = FSpans.constFind(minute);
    if (it == FSpans.cend())
        return nullptr;
    // The returned pointer points into the stored lists, so it must not be kept across another
    // setPeriod().
    const QList<TSatelliteRow> &rows = it->before ? FBefore.rows : FPeriod.rows;
    for (qsizetype i = it->begin; i < it->end; ++i)
        if (rows[i].prn == prn)
            return &rows[i];
    return nullptr;
}

const TSatelliteRow *TSatelliteMap::row(qint64 minute, qint32 prn) const {
    return find(minute, prn);
}

std::optional<qint64> TSatelliteMap::partner(qint64 minute) const {
    const auto it = FPartners.constFind(minute);
    return it == FPartners.cend() ? std::nullopt : std::optional<qint64>(it->minute[0]);
}

std::optional<double> TSatelliteMap::partnerLevel(qint64 minute, qint32 prn, bool *tracked) const {
    if (tracked)
        *tracked = false;
    const auto it = FPartners.constFind(minute);
    if (it == FPartners.cend())
        return std::nullopt;
    // A PRN counts as there when the minute that covers most holds it: the other minute's
    // row may lie wholly outside the seconds it covers (a satellite that set or rose there).
    if (!find(it->minute[0], prn))
        return std::nullopt;
    // Sums and lines are weighted separately, so a minute with few lines counts less. Level sum
    // 360 over 60 lines at 56/60 and 120 over 30 lines at 4/60 give 344 / 58, about 5.93.
    double sum = 0, lines = 0;
    for (int k = 0; k < 2; ++k)
        if (it->weight[k] > 0)
            if (const TSatelliteRow *r = find(it->minute[k], prn)) {
                sum += it->weight[k] * double(r->levelSum);
                lines += it->weight[k] * double(r->lines);
                if (tracked)
                    *tracked = *tracked || r->tracked > 0;
            }
    if (lines <= 0)
        return std::nullopt;
    return sum / lines;
}

double TSatelliteMap::value(qint64 minute, qint32 prn, bool comparing) const {
    const double blank = std::numeric_limits<double>::quiet_NaN();
    const TSatelliteRow *now = row(minute, prn);
    if (!comparing)
        return now && now->tracked > 0 ? now->levelMean() : blank;
    if (!partner(minute))
        return blank;
    bool trackedThen = false;
    const std::optional<double> then = partnerLevel(minute, prn, &trackedThen);
    // One tracked side is enough. A PRN with no row now and a tracked partner level of 6.5 gives
    // -6.5, a loss that would otherwise stay blank.
    if (!(now && now->tracked > 0) && !trackedThen)
        return blank;
    return (now ? now->levelMean() : 0.0) - then.value_or(0.0);
}

QString TSatelliteMap::readout(qint64 minute, qint32 prn, bool comparing) const {
    QString text = eventTimeText(minute).left(16).replace(u'T', u' ');
    text += QStringLiteral("  PRN %1").arg(prn, 2, 10, QLatin1Char('0'));
    const TSatelliteRow *now = row(minute, prn);
    if (now)
        text += QStringLiteral("  level %1  tracked %2 s")
                    .arg(levelMeanText(now->levelSum, now->lines))
                    .arg(now->tracked);
    else
        text += QStringLiteral("  not listed");
    if (comparing) {
        const std::optional<qint64> p = partner(minute);
        if (!p) {
            text += QStringLiteral("  no minute a sidereal day before");
        } else {
            const std::optional<double> then = partnerLevel(minute, prn);
            // Characters 11 to 15 of the event time are its hours and minutes.
            text += QStringLiteral("  a sidereal day before (%1): ").arg(eventTimeText(*p).mid(11, 5));
            text += then ? QStringLiteral("level %1").arg(*then, 0, 'f', 2) : QStringLiteral("not listed");
            const double change = value(minute, prn, true);
            // The change is left out when the PRN was tracked on neither side, even if both levels
            // are shown.
            if (!std::isnan(change))
                text += QStringLiteral("  change %1%2")
                            .arg(change > 0 ? QStringLiteral("+") : QString())
                            .arg(change, 0, 'f', 2);
        }
    }
    return text;
}

qint64 TSatelliteMap::nearestMinute(double seconds) const {
    const QList<qint64> &minutes = FPeriod.minutes;
    // The search needs ascending minutes. Dropping the fraction keeps a point just passed as the
    // candidate: 120.7 finds 120. A time before the first point gives the first, one past the last
    // gives the last.
    auto above = std::lower_bound(minutes.cbegin(), minutes.cend(), qint64(seconds));
    if (above == minutes.cend())
        return minutes.constLast();
    // The strict comparison sends a tie to the later point: 150 between 120 and 180 gives 180.
    if (above != minutes.cbegin() && seconds - double(*(above - 1)) < double(*above) - seconds)
        return *(above - 1);
    return *above;
}

TSatelliteGrid satelliteGrid(const TSatelliteMap &map, const QList<qint32> &prns, bool comparing) {
    TSatelliteGrid g;
    const QList<qint64> &minutes = map.minutes();
    if (minutes.isEmpty() || prns.isEmpty())
        return g;
    g.rows = int(prns.size());
    const auto [first, last] = std::minmax_element(minutes.cbegin(), minutes.cend());
    g.firstMinute = *first;
    const qint64 spanMinutes = (*last - *first) / 60 + 1;
    // More rows leave fewer columns: 100 PRNs allow 40000. The lower bound of 1 keeps the next
    // division valid for any number of rows.
    const qint64 mostColumns =
        std::max<qint64>(1, std::min(TSatelliteGrid::MostColumns, TSatelliteGrid::MostCells / g.rows));
    // Rounds up so that the columns stay within the limit: 60000 minutes at 50000 columns give
    // cells of 120 s and 30000 columns.
    g.cellSeconds = 60 * ((spanMinutes + mostColumns - 1) / mostColumns);
    g.columns = int((*last - *first) / g.cellSeconds + 1);

    std::vector<double> sums(size_t(g.columns) * size_t(g.rows), 0.0);
    std::vector<int> counts(sums.size(), 0);
    auto add = [&](qint64 minute, int r, double v) {
        if (std::isnan(v))
            return;
        // The index is not checked, so each minute passed in must lie between the first and last
        // minute points.
        const size_t at = size_t(r) * size_t(g.columns) + size_t((minute - g.firstMinute) / g.cellSeconds);
        sums[at] += v;
        ++counts[at];
    };
    if (comparing) {
        for (qint64 m : minutes)
            for (int r = 0; r < g.rows; ++r)
                add(m, r, map.value(m, prns[r], true));
    } else {
        // Only the rows there are: a blank cell needs no look-up.
        QHash<qint32, int> rowOf;
        for (int r = 0; r < g.rows; ++r)
            rowOf.insert(prns[r], r);
        // Uses the same tracked test and mean as value() without comparison, so the two must
        // change together.
        for (const TSatelliteRow &row : map.period().rows)
            if (row.tracked > 0)
                if (const auto r = rowOf.constFind(row.prn); r != rowOf.cend())
                    add(row.time, *r, row.levelMean());
    }
    g.values.resize(sums.size());
    // Each minute that isn't blank weighs the same in its cell, however many lines it had.
    for (size_t i = 0; i < sums.size(); ++i)
        g.values[i] = counts[i] > 0 ? sums[i] / counts[i] : std::nan("");
    return g;
}

} // namespace Tessmoor
