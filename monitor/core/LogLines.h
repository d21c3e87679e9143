#pragma once
// Lines of a day log as they will be written: the received bytes of each line, each followed
// by CR LF, packed into large blocks. The lines thus cost about their file's size in memory (a
// list of strings would cost three times that), a write is a plain copy of the blocks, and no
// decode/encode round trip can alter a byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Cardwyn {

class TLogLines {
public:
    static constexpr qsizetype BlockSize = 1 << 20;

    // One line's bytes, without its CR LF.
    void append(QByteArrayView line);
    // A line given as text: encoded in the ANSI code page first.
    void append(QStringView line);
    // Bytes as they stand, holding `lines` lines: `verbatim` for a file's bytes, whose lines any
    // line end ends by the readers' rule (so continuing a file never changes a byte in it);
    // otherwise lines as append() frames them.
    void appendBlock(QByteArrayView bytes, qsizetype lines, bool verbatim);
    void clear();

    qsizetype count() const { return FCount; }
    bool isEmpty() const { return FCount == 0; }
    // Bytes of the file these lines make.
    qsizetype byteSize() const { return FByteSize; }
    // Bytes of memory allocated for them.
    qsizetype memoryHeld() const;

    const QList<QByteArray> &blocks() const { return FBlocks; }
    bool verbatim(qsizetype block) const { return FVerbatim[block]; }
    // The file's bytes from `offset` to the end, in one piece.
    QByteArray bytesFrom(qsizetype offset) const;
    // The file's bytes from `from` up to `to`, as views into the blocks (no copy).
    QList<QByteArrayView> piecesBetween(qsizetype from, qsizetype to) const;
    // Decoded lines (for tests and inspection; the write uses the blocks).
    QStringList toStringList() const;

private:
    QList<QByteArray> FBlocks;
    // Per block: true for a file's bytes kept verbatim, whose lines any line end may end.
    QList<bool> FVerbatim;
    qsizetype FCount = 0;
    qsizetype FByteSize = 0;
};

} // namespace Cardwyn
