#pragma once
// What a load read but could not take as written, counted by kind with the first one's
// place, for the whole load and for each file. One counter for every analysis of the same
// records, so that the charts, the days and the satellites say the same of the same files.
#include "ChunkPipeline.h"

#include <QList>
#include <QString>
#include <array>

namespace Tessmoor {

struct TReadWarning {
    enum TKind {
        // The bad time lines (CountedTimeLines.h), each of exactly one of these three kinds:
        UnreadableTime, // a time line whose time of day does not read: the line is left out
        InvalidDate,    // a time line whose date does not read or does not exist: its time has no day
        MisshapenTime,  // a time line that reads, but not with two digits in every field
        UnreadablePdop, // a PDOP line whose value does not read: it counts as no PDOP
        CutLine,        // a line longer than TextReader::LongestLine, read cut to that length
        KindCount
    };
    qint64 count = 0;
    QString firstFile;    // the file of the first one
    qint64 firstLine = 0; // its line number in that file, from 1
};

using TReadWarnings = std::array<TReadWarning, TReadWarning::KindCount>;

inline constexpr TReadWarning::TKind BadTimeKinds[] = {
    TReadWarning::UnreadableTime, TReadWarning::InvalidDate, TReadWarning::MisshapenTime};

// The time lines that do not count: the sum of the three kinds above.
qint64 badTimeLines(const TReadWarnings &warnings);

// The warnings of one file of a load.
struct TFileWarnings {
    QString path;
    qint64 lines = 0; // every line of the file, of any kind
    TReadWarnings warnings;
};

class TReadWarningCounter {
public:
    // readsPdop: whether the analysis reads PDOP values; one that does not says nothing of
    // those it could not read.
    explicit TReadWarningCounter(bool readsPdop = true) : FReadsPdop(readsPdop) {}
    // Counts a piece of the file at `path`; pieces come in reading order.
    void fold(const QString &path, const TParsedPiece &piece);
    const TReadWarnings &warnings() const { return FWarnings; }
    // Each file that gave a piece, in reading order.
    const QList<TFileWarnings> &files() const { return FFiles; }

private:
    // Counts `count` of a kind, the first `line` lines after the piece's start.
    void warn(TReadWarning::TKind kind, qint64 line, qint64 count = 1);

    TReadWarnings FWarnings;
    QList<TFileWarnings> FFiles; // the last is the file being counted
    bool FReadsPdop;
};

} // namespace Tessmoor
