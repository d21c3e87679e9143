#pragma once
// A capture of receiver output held as an index of where each line starts, not as text:
// a day's capture (22 MB) or a larger one costs eight bytes a line in memory, and a line
// is read from the file when it is sent or shown.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Corvaine {

class TCapture {
public:
    enum class TEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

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

    qsizetype size() const { return FCount; }
    bool isEmpty() const { return FCount == 0; }
    TEncoding encoding() const { return FEncoding; }

    // The line without its terminator, at most MaxLineLength characters of it; an empty
    // text when the file no longer holds it.
    QString line(qsizetype index) const;
    // Lines longer than MaxLineLength characters (bytes in a UTF-8 file): they go out and
    // show cut at that length, so a file without line breaks costs no more than any capture.
    qsizetype longLines() const { return FLongLines; }
    static constexpr qsizetype MaxLineLength = 65536;
    // Calls f(index, line) for the lines from `first` on, in order, until f returns false;
    // reads the file in large pieces, for a pass over many lines.
    void scan(qsizetype first, const std::function<bool(qsizetype, const QString &)> &f) const;
    // Whether the line begins with "UTC" (letter case as written), read without decoding
    // the whole line: the replay asks this of every line it passes.
    bool startsWithUtc(qsizetype index) const;

private:
    bool index();
    int unitSize() const;
    QByteArray readRange(qint64 from, qint64 to) const;
    QString decode(QByteArrayView bytes) const;
    // The line from its bytes with their terminator; `cut` when they are the first part of
    // a longer line.
    QString lineFrom(QByteArrayView raw, bool cut) const;

    std::unique_ptr<QIODevice> FDevice;
    TEncoding FEncoding = TEncoding::Ansi;
    qint64 FDataEnd = 0;
    // Byte offset of each line's first unit, then one more entry: the end of the data.
    std::vector<qint64> FStarts;
    qsizetype FCount = 0;
    qsizetype FLongLines = 0;
};

} // namespace Corvaine
