#include "LogLines.h"

#include "TextFile.h"

#include <algorithm>

namespace Cardwyn {

void TLogLines::append(QStringView line) {
    const QByteArray bytes = TextFile::toAnsi(line);
    const qsizetype needed = bytes.size() + 2;
    // A line never straddles two blocks, so the blocks can be read back line by line.
    if (FBlocks.isEmpty() || FBlocks.back().capacity() - FBlocks.back().size() < needed) {
        QByteArray block;
        block.reserve(std::max(BlockSize, needed));
        FBlocks.append(std::move(block));
    }
    QByteArray &block = FBlocks.back();
    block.append(bytes);
    block.append("\r\n", 2);
    ++FCount;
    FByteSize += needed;
}

void TLogLines::prepend(TLogLines earlier) {
    earlier.FBlocks.append(std::move(FBlocks));
    FBlocks = std::move(earlier.FBlocks);
    FCount += earlier.FCount;
    FByteSize += earlier.FByteSize;
}

void TLogLines::clear() {
    FBlocks.clear();
    FCount = 0;
    FByteSize = 0;
}

qsizetype TLogLines::memoryHeld() const {
    qsizetype bytes = FBlocks.capacity() * qsizetype(sizeof(QByteArray));
    for (const QByteArray &block : FBlocks)
        bytes += block.capacity();
    return bytes;
}

QStringList TLogLines::toStringList() const {
    QStringList lines;
    lines.reserve(FCount);
    for (const QByteArray &block : FBlocks) {
        // Every line ends with CR LF and holds none itself (the packetiser and the loader
        // both split at CR LF), so the first CR LF from a line's start ends it.
        qsizetype start = 0;
        while (start < block.size()) {
            const qsizetype end = block.indexOf("\r\n", start);
            lines.append(TextFile::fromAnsi(QByteArrayView(block).sliced(start, end - start)));
            start = end + 2;
        }
    }
    return lines;
}

TLogLines TLogLines::fromText(QStringView text) {
    TLogLines lines;
    TextFile::forEachLine(text, [&](QStringView line) { lines.append(line); });
    return lines;
}

} // namespace Cardwyn
