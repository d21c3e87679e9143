#pragma once
// A simulated timing receiver, one step per second: satellites rise and set on the
// channels, their levels drift, the fix follows the number of good signals, the lock
// mode follows a steady 3D fix, and now and then the antenna is blocked for a while.
#include "RxRandom.h"

#include <array>

namespace RxGen {

enum class TFix { NoFix, Fix2D, Fix3D };
enum class TMode { Inactive, Coarse, Fine, Control };
// Six or eight channels, or the receiver that lists eight while it seeks and six
// once it holds a 3D fix.
enum class TChannels { Six, Eight, Mixed };

struct TChannel {
    int prn = 0;    // 0: empty channel
    int level = 0;  // 0 to 9
    int target = 0; // the level this satellite's signal tends to
};

class TReceiverModel {
public:
    static constexpr int MaxChannels = 8;
    static constexpr int GoodLevel = 4;

    TReceiverModel(quint64 seed, bool controlMode, TChannels channels);

    // Advances the receiver by one second.
    void step();

    // Channels listed in the current second: 6 or 8.
    int channelCount() const { return FChannelCount; }
    const TChannel &channel(int i) const { return FChannels[static_cast<size_t>(i)]; }
    TFix fix() const { return FFix; }
    TMode mode() const { return FMode; }
    // Whole-number PDOP as the receiver prints it; 0 without a fix.
    int pdop() const { return FPdop; }
    int goodSatellites() const;
    int trackedSatellites() const;

    // Positions in ten-thousandths of an arc minute (north and east positive) and
    // decimetres; the average covers every second with a 3D fix.
    qint64 latitude() const { return FLat; }
    qint64 longitude() const { return FLon; }
    qint64 altitude() const { return FAlt; }
    qint64 averageLatitude() const;
    qint64 averageLongitude() const;
    qint64 averageAltitude() const;

private:
    void stepChannels();
    void stepFix();
    void stepMode();
    void stepPdop();
    void stepPosition();
    void setChannelCount(int count);
    int freePrn();

    TRandom FRandom;
    bool FControlMode;
    TChannels FChannelSetup;
    std::array<TChannel, MaxChannels> FChannels{};
    int FChannelCount = 6;
    TFix FFix = TFix::NoFix;
    TMode FMode = TMode::Inactive;
    int FPdop = 0;
    int FGeometry = 100;    // percent: how poor the sky's geometry is now
    int FOutageSeconds = 0; // antenna blocked while above 0
    qint64 FHomeLat, FHomeLon, FHomeAlt;
    qint64 FLat, FLon, FAlt;
    qint64 FSumLat = 0, FSumLon = 0, FSumAlt = 0, FAverageCount = 0;
};

} // namespace RxGen
