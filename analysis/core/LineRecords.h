#pragma once
// A day log's lines as the analysis needs them: each line of a kind that the analysis
// reads becomes one small record holding what it contributes; lines of no kind are only
// counted. Making records is the costly part of a load and depends on nothing read
// before, so pieces of text can be turned into records side by side; folding the records
// in reading order is then quick.
#include <QList>
#include <QtGlobal>
#include <array>
#include <vector>

namespace Tessmoor {

struct TLineRecord {
    // BadTime: a time line whose time of day does not read, which only counts as bad.
    enum TKind : quint8 { Time, Pdop, PdopSats, SatPrn, SatLevel, FixMode, BadTime };
    // Time line flags. Strict: all six fields are two digits and form a real time and date,
    // as the receiver writes them; only such lines count for coverage, gaps and events.
    enum : quint8 { DateValid = 1, LastDayQualifies = 2, Second00 = 4, Second01 = 8, Strict = 16 };
    // PDOP line flag: its value columns do not form a number (it counts as no PDOP).
    enum : quint8 { PdopUnreadable = 1 };
    // Fix-and-mode values: flags = fix | mode << 2, as ReceiverLines::FixType and LockMode.
    enum : quint8 { NoFix = 0, Fix2D = 1, Fix3D = 2 };
    enum : quint8 { Inactive = 0, Coarse = 1, FineOrControl = 2 };

    TKind kind;
    quint8 flags = 0;
    qint16 a = 0;    // PDOP value (11 when unreadable); entries of a satellite list
    qint32 b = 0;    // seconds of the day; satellites in use; levels above 0
    qint32 c = 0;    // days since 1899-12-30 (when DateValid); levels of 4 or more
    qint32 line = 0; // the line's place among those its parser was given, from 0
    double d = 0;    // the time as a day count; a level line's mean level
};

// Turns pieces of text into records. One parser per piece: it keeps only a cache of the
// last date it read.
class TLineParser {
public:
    // How many bytes after a line a parser made with readableAfter may read.
    static constexpr qsizetype ReadableAfter = 64;
    // readableAfter: the ReadableAfter bytes after every line of bytes given are readable
    // memory (not part of the line), so that a short line is read sixteen bytes at a time
    // where it stands.
    explicit TLineParser(bool readableAfter = false) : FReadableAfter(readableAfter) {}

    // Also appends the entries of every satellite-number and satellite-level line to
    // `channels`, in channel order, each read as an integer (0 when it is not one): a
    // SatPrn or SatLevel record's `a` entries, record after record.
    void keepChannels(std::vector<qint32> *channels) { FChannels = channels; }

    // Adds the record of one line, if it is of a kind the analysis reads. `Char` is
    // char16_t for UTF-16 text, or uchar for Latin-1 bytes, each byte its character's
    // code: read as they stand, such bytes need no decoding.
    template <class Char> void addLine(const Char *line, qsizetype size, std::vector<TLineRecord> &records);

    // For a parser made with readableAfter: adds the lines of text[from, size) that begin
    // before `beginsBefore`, read where they stand, as long as each one's line end lies in
    // the text with the byte after it (so that a CR's LF is known) and the line is at most
    // `longest` long. Returns where it stopped: the start of the first line not taken, or
    // the first line start at or after `beginsBefore`. The lines taken count as given.
    qsizetype addLinesInPlace(const uchar *text, qsizetype from, qsizetype size, qsizetype beginsBefore,
                              qsizetype longest, std::vector<TLineRecord> &records);
    // Lines given so far.
    qint32 linesGiven() const { return FLine; }

private:
    template <class Char> void timeLine(const Char *line, qsizetype size, std::vector<TLineRecord> &records);
    qint32 FLine = 0; // lines given so far
    struct TDate {
        int day = 0, month = 0, year = 0; // 0: none yet (no valid date has day 0)
        int dayNumber = 0;
        bool is(int d, int m, int y) const { return d == day && m == month && y == year; }
    };
    // The last two dates read, the latest first: times that jump back and forth between
    // two days find both here.
    std::array<TDate, 2> FDateCache;
    bool FReadableAfter;
    std::vector<qint32> *FChannels = nullptr;
};

} // namespace Tessmoor
