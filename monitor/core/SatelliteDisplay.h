#pragma once
// The satellite part of the live display, without widgets: the eight channel slots filled
// from the PRN and level lines, and what the bars, PRN labels and summary then show.
#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace Cardwyn {

inline constexpr int SatSlots = 8;

// What UpdateSatelliteDisplay puts on the window: bar and label n (0-based) in shown order.
struct TSatelliteView {
    std::array<QString, SatSlots> labels; // PRN text, or "--" for an unused position
    std::array<int, SatSlots> levels{};   // the level bar n is placed with (0: flat)
    int shown = 0;                        // a: satellites listed (PRN other than "00")
    int withSignal = 0;                   // c: of those, level above 0
    int good = 0;                         // g: of those, level above 3
    // The three summary lines joined by CR; with no satellite listed or none with a signal,
    // a text that says so.
    std::optional<QString> summary;
};

class TSatelliteDecoder {
public:
    // Collation and decimal separator of the given locale (the user's by default).
    explicit TSatelliteDecoder(const QLocale &locale = QLocale());

    // A "Sat PRN   :" line: all slots "00", then the values of the whole line's comma
    // split from item 3 on, the first eight of them.
    void refillPrn(QStringView line);
    // A "Sat level :" line: all slots 0, then the values read as signed decimal numbers
    // (no valid number counts as 0), the first eight of them.
    void refillLevels(QStringView line);

    // The sort, counts and summary of UpdateSatelliteDisplay, from the slots as they stand.
    TSatelliteView view() const;

    // Slots 1..8 as indices 0..7. Empty texts at creation, not "00".
    std::array<QString, SatSlots> FSatPRN;
    std::array<int, SatSlots> FSatLevel{};

private:
    QCollator FCollator;
    QChar FDecimalPoint;
};

// The three summary lines for c of a listed satellites with signal, level sum s and g good.
QString satelliteSummary(int withSignal, int shown, qint64 levelSum, int good, QChar decimalPoint);

// PlaceBar's geometry: height 3 x level but at least 1; the bottom edge two pixels above
// the PRN labels' top. A bar that would rise above the bottom edge of the average position
// line starts there and is shortened, so it never covers the labels.
struct TBarGeometry {
    int top;
    int height;
};
TBarGeometry placeBar(int level, int labelTop, int topLimit);

} // namespace Cardwyn
