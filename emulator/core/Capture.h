#pragma once
// A capture of receiver output held as a sparse index, not as text: the byte offset of every
// IndexStep-th line, so a capture of any size costs a few bytes per 4,096 lines; a line is
// found by reading forward from the nearest entry, and read from the file when it is sent or
// shown. The file's size and modification time at indexing tell when it changed since.
#include "TextReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Corvaine {

class TCapture {
public:
    using TEncoding = TextReader::TEncoding;
    static constexpr qsizetype IndexStep = 4096;

    TCapture();
    ~TCapture();
    TCapture(const TCapture &) = delete;
    TCapture &operator=(const TCapture &) = delete;

    // Indexes the file: decoded by its byte-order mark (UTF-8, UTF-16 LE/BE) or else as ANSI,
    // split at CR LF, lone CR and lone LF; a last line without terminator counts, a final
    // terminator adds no empty line. Returns false, leaving the capture empty, when the file
    // cannot be opened or read.
    bool load(const QString &path);
    // The same over lines held in memory (tests, small captures).
    void setLines(const QStringList &lines);
    void clear();
    // The file loaded last (empty for lines held in memory).
    const QString &path() const { return FPath; }
    // The file's size or modification time differs from when it was indexed, or it is gone
    // (or has come): the index no longer describes it.
    bool changedOnDisk() const;

    qsizetype size() const { return FCount; }
    bool isEmpty() const { return FCount == 0; }
    TEncoding encoding() const { return FEncoding; }

    // The line without its terminator, at most MaxLineLength characters of it; nothing when
    // the file no longer holds it (cut short since it was indexed).
    std::optional<QString> tryLine(qsizetype index) const;
    // The same, an empty text for a line the file no longer holds (for display).
    QString line(qsizetype index) const { return tryLine(index).value_or(QString()); }
    // Lines longer than MaxLineLength characters (bytes in a UTF-8 file): they go out and
    // show cut at that length, so a file without line breaks costs no more than any capture.
    qsizetype longLines() const { return FLongLines; }
    static constexpr qsizetype MaxLineLength = TextReader::LongestLine;
    // Calls f(index, line) for the lines from `first` on, in order, until f returns false or
    // the file no longer holds the next line.
    void scan(qsizetype first, const std::function<bool(qsizetype, const QString &)> &f) const;
    // Whether the line begins with `prefix` (ASCII, letter case as written), read without
    // decoding the line: the replay asks this of every line it passes.
    bool startsWith(qsizetype index, QStringView prefix) const;
    bool startsWithUtc(qsizetype index) const { return startsWith(index, u"UTC"); }
    // The first of lines [from, to) that begins with `prefix`, read as startsWith reads.
    std::optional<qsizetype> firstStartingWith(QStringView prefix, qsizetype from, qsizetype to) const;

private:
    struct TSpan {
        qint64 start = 0; // the line's first byte
        qint64 next = 0;  // the byte behind its terminator: the next line's start
    };
    bool index();
    void indexPiece(const uchar *p, qint64 base, qsizetype n, bool hasNext);
    void makeStartExact();
    void countLine(qint64 past);
    std::optional<TSpan> locate(qsizetype index) const;
    // The file's bytes from `from` on, as many as the read window holds (at least one unit
    // unless the data ends there); empty when the file no longer has them.
    QByteArrayView window(qint64 from) const;
    QByteArray readRange(qint64 from, qint64 to) const;
    QString decode(QByteArrayView bytes) const;
    QString lineFrom(QByteArrayView raw, bool cut) const;
    qint64 longest() const { return (MaxLineLength + 2) * FUnits.size; }

    std::unique_ptr<QIODevice> FDevice;
    QString FPath;
    bool FExisted = false;
    qint64 FFileSize = 0;
    qint64 FModified = 0; // ms since the epoch
    TEncoding FEncoding = TEncoding::Ansi;
    TextReader::TUnits FUnits;
    qint64 FDataStart = 0;
    qint64 FDataEnd = 0;
    // Byte offset of lines 0, IndexStep, 2 * IndexStep, ...
    std::vector<qint64> FSteps;
    qsizetype FCount = 0;
    qsizetype FLongLines = 0;

    // While indexing: the line ends so far and where the current line starts. In a piece
    // counted without calling back, only a lower bound of that start is known, and the piece
    // that holds the exact one.
    qint64 FEnds = 0;
    qint64 FLineStart = 0;
    bool FLineStartExact = true;
    qint64 FLastEndPiece = 0, FLastEndPieceEnd = 0;

    // The line last found, so lines read in order are found without reading back.
    mutable qsizetype FCursorLine = -1;
    mutable TSpan FCursor;
    mutable QByteArray FWindow;
    mutable qint64 FWindowBase = 0;
};

} // namespace Corvaine
