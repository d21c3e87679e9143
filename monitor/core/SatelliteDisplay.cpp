#include "SatelliteDisplay.h"

#include "NumberFormat.h"
#include "ReceiverLines.h"

#include <algorithm>

namespace Cardwyn {

namespace {
// The values of a list line are its comma items from index 3 on (0-2 are the label's words).
constexpr int FirstValueItem = 3;

template <class F> void forEachValue(QStringView line, F &&f) {
    int index = 0;
    ReceiverLines::forEachCommaItem(line, [&](QStringView item) {
        const int slot = index++ - FirstValueItem;
        if (slot >= 0 && slot < SatSlots)
            f(slot, item);
    });
}
} // namespace

TSatelliteDecoder::TSatelliteDecoder(const QLocale &locale) : FCollator(locale) {
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    const QString point = locale.decimalPoint();
    FDecimalPoint = point.isEmpty() ? QLatin1Char('.') : point.front();
}

void TSatelliteDecoder::refillPrn(QStringView line) {
    FSatPRN.fill(QStringLiteral("00"));
    forEachValue(line, [&](int slot, QStringView item) { FSatPRN[slot] = item.toString(); });
}

void TSatelliteDecoder::refillLevels(QStringView line) {
    FSatLevel.fill(0);
    forEachValue(line, [&](int slot, QStringView item) {
        bool ok = false;
        const int level = item.toInt(&ok, 10);
        FSatLevel[slot] = ok ? level : 0;
    });
}

TSatelliteView TSatelliteDecoder::view() const {
    TSatelliteView v;
    v.labels.fill(QStringLiteral("--"));

    std::array<int, SatSlots> order;
    for (int i = 0; i < SatSlots; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return FCollator.compare(FSatPRN[a], FSatPRN[b]) < 0; });

    qint64 levelSum = 0; // 64 bits: eight 32-bit levels cannot overflow it
    for (int slot : order) {
        if (FSatPRN[slot] == QLatin1String("00"))
            continue;
        const int level = FSatLevel[slot];
        v.labels[v.shown] = FSatPRN[slot];
        v.levels[v.shown] = level;
        ++v.shown;
        if (level > 0) {
            ++v.withSignal;
            levelSum += level;
        }
        if (level > 3)
            ++v.good;
    }
    // With nothing listed, or no signal on any listed satellite, the summary says so rather
    // than keep the text of a sky that is gone.
    if (v.shown == 0)
        v.summary = QStringLiteral("No satellites listed.");
    else if (v.withSignal == 0)
        v.summary = QStringLiteral("RX/total: 0/%1 = 0%").arg(v.shown) + QChar(13) +
                    QStringLiteral("No signal on any satellite.");
    else
        v.summary = satelliteSummary(v.withSignal, v.shown, levelSum, v.good, FDecimalPoint);
    return v;
}

QString satelliteSummary(int withSignal, int shown, qint64 levelSum, int good, QChar decimalPoint) {
    const QString t1 = QStringLiteral("RX/total: %1/%2 = %3%")
                           .arg(withSignal)
                           .arg(shown)
                           .arg(NumberFormat::fixed(100.0 * withSignal / shown, 0));
    const QString t2 = QStringLiteral("Average strength: ") +
                       NumberFormat::fixed(double(levelSum) / withSignal, 1, decimalPoint);
    const QString t3 = good == 1 ? QStringLiteral("Good signal on 1 satellite.")
                                 : QStringLiteral("Good signal on %1 satellites.").arg(good);
    return t1 + QChar(13) + t2 + QChar(13) + t3;
}

TBarGeometry placeBar(int level, int labelTop, int topLimit) {
    // Garbage levels must not make absurd widget sizes: anything beyond the window's height
    // already reaches past its bottom edge.
    constexpr qint64 MaxHeight = 10000;
    const int height = int(std::clamp<qint64>(3 * qint64(level), 1, MaxHeight));
    const int bottom = labelTop - 2;
    // A bar too tall for its room is cut at the top, never run over the PRN labels.
    if (bottom - height < topLimit)
        return {topLimit, qMax(1, bottom - topLimit)};
    return {bottom - height, height};
}

} // namespace Cardwyn
