#include "ReceiverModel.h"

#include <algorithm>

namespace RxGen {

namespace {
// Per-second chances, chosen so that a day shows a few outages, satellites coming and
// going every few minutes and the usual climb from No Fix to a fine lock.
constexpr double OutageChance = 1.0 / 20000;
constexpr double AcquireChance = 1.0 / 20;
constexpr double SetChance = 1.0 / 2400;
constexpr double TargetDriftChance = 1.0 / 300;
constexpr double FixChangeChance = 0.1;
constexpr int BurnInMaxSeconds = 1200;
constexpr qint64 ArcMinute = 10000; // units of latitude and longitude per arc minute

int towards(int value, int target) {
    return value < target ? value + 1 : value > target ? value - 1 : value;
}
} // namespace

TReceiverModel::TReceiverModel(quint64 seed, bool controlMode, TChannels channels)
    : FRandom(seed), FControlMode(controlMode), FChannelSetup(channels) {
    // A site somewhere between 35 and 60 degrees north, 10 west and 30 east.
    FHomeLat = FRandom.range(35 * 60, 60 * 60 - 1) * ArcMinute + FRandom.range(0, ArcMinute - 1);
    FHomeLon = FRandom.range(-10 * 60, 30 * 60 - 1) * ArcMinute + FRandom.range(0, ArcMinute - 1);
    FHomeAlt = FRandom.range(0, 5000);
    FLat = FHomeLat;
    FLon = FHomeLon;
    FAlt = FHomeAlt;
    FChannelCount = channels == TChannels::Six ? 6 : 8;
    // Start from cold and run a seeded while, so different seeds begin in different states.
    const int burnIn = FRandom.range(0, BurnInMaxSeconds);
    for (int i = 0; i < burnIn; ++i)
        step();
    FSumLat = FSumLon = FSumAlt = FAverageCount = 0;
}

int TReceiverModel::goodSatellites() const {
    return static_cast<int>(
        std::count_if(FChannels.begin(), FChannels.begin() + FChannelCount,
                      [](const TChannel &c) { return c.prn > 0 && c.level >= GoodLevel; }));
}

int TReceiverModel::trackedSatellites() const {
    return static_cast<int>(std::count_if(FChannels.begin(), FChannels.begin() + FChannelCount,
                                          [](const TChannel &c) { return c.prn > 0; }));
}

void TReceiverModel::step() {
    if (FOutageSeconds > 0)
        --FOutageSeconds;
    else if (FRandom.chance(OutageChance))
        FOutageSeconds = FRandom.range(20, 900);
    stepChannels();
    stepFix();
    stepMode();
    if (FChannelSetup == TChannels::Mixed)
        setChannelCount(FFix == TFix::Fix3D ? 6 : 8);
    stepPdop();
    stepPosition();
}

int TReceiverModel::freePrn() {
    for (;;) {
        const int prn = FRandom.range(1, 32);
        if (std::none_of(FChannels.begin(), FChannels.end(),
                         [prn](const TChannel &c) { return c.prn == prn; }))
            return prn;
    }
}

void TReceiverModel::stepChannels() {
    const bool blocked = FOutageSeconds > 0;
    for (int i = 0; i < FChannelCount; ++i) {
        TChannel &c = FChannels[static_cast<size_t>(i)];
        if (c.prn == 0) {
            if (!blocked && FRandom.chance(AcquireChance)) {
                c.prn = freePrn();
                c.level = FRandom.range(0, 2);
                // Most satellites come in well; a few stay low on the horizon.
                c.target = FRandom.chance(0.15) ? FRandom.range(1, 3) : FRandom.range(5, 9);
            }
            continue;
        }
        if (FRandom.chance(SetChance))
            c.target = 0; // the satellite is setting
        else if (c.target > 0 && FRandom.chance(TargetDriftChance))
            c.target = std::clamp(c.target + FRandom.range(-2, 2), 1, 9);
        const int target = blocked ? 0 : c.target;
        if (FRandom.chance(blocked ? 0.5 : 0.25))
            c.level = towards(c.level, target);
        else if (FRandom.chance(0.05))
            c.level = std::clamp(c.level + (FRandom.chance(0.5) ? 1 : -1), 0, 9);
        // A satellite that has faded away is dropped from its channel.
        if (c.level == 0 && target == 0 && FRandom.chance(0.2))
            c = TChannel{};
    }
}

void TReceiverModel::stepFix() {
    const int good = goodSatellites();
    const TFix target = good >= 4 ? TFix::Fix3D : good == 3 ? TFix::Fix2D : TFix::NoFix;
    if (target == FFix || !FRandom.chance(FixChangeChance))
        return;
    // One step at a time: No Fix and 3D meet through 2D.
    if (target > FFix)
        FFix = FFix == TFix::NoFix ? TFix::Fix2D : TFix::Fix3D;
    else
        FFix = FFix == TFix::Fix3D ? TFix::Fix2D : TFix::NoFix;
}

void TReceiverModel::stepMode() {
    if (FControlMode) {
        if (FFix == TFix::Fix3D && FMode == TMode::Inactive && FRandom.chance(1.0 / 150))
            FMode = TMode::Control;
        else if (FFix != TFix::Fix3D && FMode == TMode::Control && FRandom.chance(1.0 / 15))
            FMode = TMode::Inactive;
        return;
    }
    switch (FFix) {
    case TFix::Fix3D:
        if (FMode == TMode::Inactive && FRandom.chance(1.0 / 90))
            FMode = TMode::Coarse;
        else if (FMode == TMode::Coarse && FRandom.chance(1.0 / 240))
            FMode = TMode::Fine;
        break;
    case TFix::Fix2D:
        if (FMode == TMode::Fine && FRandom.chance(1.0 / 20))
            FMode = TMode::Coarse;
        break;
    case TFix::NoFix:
        if (FMode != TMode::Inactive && FRandom.chance(1.0 / 10))
            FMode = TMode::Inactive;
        break;
    }
}

void TReceiverModel::setChannelCount(int count) {
    if (count == FChannelCount)
        return;
    if (count < FChannelCount) {
        // The search channels close; their satellites move to free tracking channels.
        for (int i = count; i < FChannelCount; ++i) {
            TChannel &from = FChannels[static_cast<size_t>(i)];
            if (from.prn == 0)
                continue;
            auto free = std::find_if(FChannels.begin(), FChannels.begin() + count,
                                     [](const TChannel &c) { return c.prn == 0; });
            if (free != FChannels.begin() + count)
                *free = from;
            from = TChannel{};
        }
    }
    FChannelCount = count;
}

void TReceiverModel::stepPdop() {
    // The geometry wanders but keeps returning to its usual value.
    if (FRandom.chance(0.02))
        FGeometry = std::clamp(FGeometry + FRandom.range(-10, 10) + (100 - FGeometry) / 10, 70, 250);
    const int good = goodSatellites();
    if (FFix == TFix::NoFix || good == 0) {
        FPdop = 0;
        return;
    }
    // Fewer satellites and poorer geometry give a higher PDOP; a 2D fix is poorer still.
    const int base = (FFix == TFix::Fix2D ? 600 : 100) + 600 / good;
    FPdop = std::clamp((base * FGeometry + 5000) / 10000, 1, 99);
}

void TReceiverModel::stepPosition() {
    if (FFix == TFix::NoFix)
        return; // the last fix stands
    const int spread = std::max(FPdop, 1);
    FLat = FHomeLat + FRandom.range(-30 * spread, 30 * spread);
    FLon = FHomeLon + FRandom.range(-50 * spread, 50 * spread);
    FAlt = FHomeAlt + FRandom.range(-40 * spread, 40 * spread);
    if (FFix == TFix::Fix3D) {
        FSumLat += FLat;
        FSumLon += FLon;
        FSumAlt += FAlt;
        ++FAverageCount;
    }
}

qint64 TReceiverModel::averageLatitude() const {
    return FAverageCount ? FSumLat / FAverageCount : FLat;
}
qint64 TReceiverModel::averageLongitude() const {
    return FAverageCount ? FSumLon / FAverageCount : FLon;
}
qint64 TReceiverModel::averageAltitude() const {
    return FAverageCount ? FSumAlt / FAverageCount : FAlt;
}

} // namespace RxGen
