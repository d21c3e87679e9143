#pragma once
// Reads day logs in reading order and turns their text into line records on all cores.
// A plain log (no byte-order mark) is cut into chunks at fixed offsets; each thread reads
// the chunks it takes straight from the file, by position, and turns the lines that
// begin in them into records; the caller gets the chunks' records back strictly in
// reading order. Only a few chunks are under way at any time, so memory stays bounded
// whatever the input. A log with a byte-order mark is decoded start to end by the caller.
#include "LineRecords.h"

#include <QStringList>
#include <functional>

namespace Tessmoor {

struct TParsedPiece {
    int fileIndex = 0; // into the list of paths
    std::vector<TLineRecord> records;
    qint64 lineCount = 0; // every line of the piece, of any kind
    qint64 linesCut = 0;  // lines handed on cut to TextReader::LongestLine
    qint64 firstCut = -1; // the first of them, counted from the piece's first line from 0
    // With channels asked for: the satellite lists' entries, as TLineParser::keepChannels.
    std::vector<qint32> channels;
};

// The bytes of a plain log each thread takes at a time: large enough that the handing
// over costs nothing beside the reading, small enough that both cores share even one day.
inline constexpr qint64 ChunkBytes = 128 * 1024;

// Calls fold(piece) for every piece of every file, in reading order, on the calling
// thread. Throws EFileError (full path and the system's reason) for the first file in
// order that cannot be opened or read, or that is no regular file (a pipe or a device
// could block or never end); fold may already have seen earlier pieces then.
// `chunkBytes` is for tests that put chunk boundaries everywhere. `withChannels` fills
// each piece's channels as well.
void forEachParsedPiece(const QStringList &paths, const std::function<void(TParsedPiece &)> &fold,
                        qint64 chunkBytes = ChunkBytes, bool withChannels = false);

} // namespace Tessmoor
