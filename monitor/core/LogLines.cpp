#include "LogLines.h"

#include "TextFile.h"
#include "TextReader.h"

#include <algorithm>

namespace Cardwyn {

void TLogLines::append(QByteArrayView line) {
    const qsizetype needed = line.size() + 2;
    // A line never straddles two blocks, so the blocks can be read back line by line.
    if (FBlocks.isEmpty() || FVerbatim.back() || FBlocks.back().capacity() - FBlocks.back().size() < needed) {
        QByteArray block;
        block.reserve(std::max(BlockSize, needed));
        FBlocks.append(std::move(block));
        FVerbatim.append(false);
    }
    QByteArray &block = FBlocks.back();
    block.append(line);
    block.append("\r\n", 2);
    ++FCount;
    FByteSize += needed;
}

void TLogLines::append(QStringView line) {
    append(QByteArrayView(TextFile::toAnsi(line)));
}

void TLogLines::appendBlock(QByteArrayView bytes, qsizetype lines, bool verbatim) {
    FCount += lines;
    FByteSize += bytes.size();
    // Pieces of one file join, so that no line of it is split between two blocks.
    if (!FBlocks.isEmpty() && FVerbatim.back() == verbatim) {
        FBlocks.back().append(bytes);
        return;
    }
    FBlocks.append(QByteArray(bytes.data(), bytes.size()));
    FVerbatim.append(verbatim);
}

void TLogLines::clear() {
    FBlocks.clear();
    FVerbatim.clear();
    FCount = 0;
    FByteSize = 0;
}

qsizetype TLogLines::memoryHeld() const {
    qsizetype bytes = FBlocks.capacity() * qsizetype(sizeof(QByteArray));
    for (const QByteArray &block : FBlocks)
        bytes += block.capacity();
    return bytes;
}

QByteArray TLogLines::bytesFrom(qsizetype offset) const {
    QByteArray bytes;
    bytes.reserve(std::max<qsizetype>(0, FByteSize - offset));
    qsizetype blockStart = 0;
    for (const QByteArray &block : FBlocks) {
        const qsizetype blockEnd = blockStart + block.size();
        if (blockEnd > offset)
            bytes.append(QByteArrayView(block).sliced(std::max<qsizetype>(0, offset - blockStart)));
        blockStart = blockEnd;
    }
    return bytes;
}

QList<QByteArrayView> TLogLines::piecesBetween(qsizetype from, qsizetype to) const {
    QList<QByteArrayView> pieces;
    qsizetype blockStart = 0;
    for (const QByteArray &block : FBlocks) {
        const qsizetype blockEnd = blockStart + block.size();
        const qsizetype start = std::max(from, blockStart), end = std::min(to, blockEnd);
        if (start < end)
            pieces.append(QByteArrayView(block).sliced(start - blockStart, end - start));
        if (blockEnd >= to)
            break;
        blockStart = blockEnd;
    }
    return pieces;
}

QStringList TLogLines::toStringList() const {
    QStringList lines;
    lines.reserve(FCount);
    for (qsizetype b = 0; b < FBlocks.size(); ++b) {
        const QByteArray &block = FBlocks[b];
        if (FVerbatim[b]) {
            // A file's bytes: its lines as every reader reads them.
            TextReader::forEachLine(reinterpret_cast<const uchar *>(block.constData()), block.size(),
                                    [&lines](const uchar *line, qsizetype size) {
                                        lines.append(TextFile::fromAnsi(
                                            QByteArrayView(reinterpret_cast<const char *>(line), size)));
                                    });
            continue;
        }
        // Received lines as the packetiser framed them, not text to read: each ends with CR LF,
        // and the first CR LF from a line's start ends it (a lone CR or LF inside stays).
        qsizetype start = 0;
        while (start < block.size()) {
            const qsizetype end = block.indexOf("\r\n", start);
            lines.append(TextFile::fromAnsi(QByteArrayView(block).sliced(start, end - start)));
            start = end + 2;
        }
    }
    return lines;
}

} // namespace Cardwyn
