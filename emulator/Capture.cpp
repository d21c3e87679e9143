/*
 * Gives access to the lines of a text by number while holding only byte offsets. Loading a file or
 * a list of lines puts a device in FDevice, and one indexing pass fills FStarts; after that a line
 * is the bytes between two neighbouring entries, read and decoded on demand. After a successful
 * pass FStarts has FCount + 1 entries. The const readers share the position of the one device, so
 * they must not run at the same time on several threads.
 */
#include "Capture.h"

#include "TextFile.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

namespace Corvaine {

namespace {
// An even number, so a full chunk never splits a two-byte unit.
constexpr qint64 ChunkBytes = 1 << 20;
} // namespace

TCapture::TCapture() = default;
TCapture::~TCapture() = default;

// index() appends to FStarts, adds to FLongLines and leaves FEncoding alone when there is no mark,
// so it counts on this reset before each run.
void TCapture::clear() {
    FDevice.reset();
    FStarts.clear();
    FStarts.shrink_to_fit();
    FCount = 0;
    FLongLines = 0;
    FDataEnd = 0;
    FEncoding = TEncoding::Ansi;
}

bool TCapture::load(const QString &path) {
    clear();
    auto file = std::make_unique<QFile>(path);
    // Indexing needs a size and seeking, which a sequential device such as a pipe does not have.
    if (!file->open(QIODevice::ReadOnly) || file->isSequential())
        return false;
    FDevice = std::move(file);
    if (!index()) {
        clear();
        return false;
    }
    return true;
}

void TCapture::setLines(const QStringList &lines) {
    clear();
    // The UTF-8 mark makes index() pick that encoding, so characters outside the ANSI code page
    // survive. A given line with a line break inside is indexed as more than one.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    FDevice = std::move(buffer);
    index();
}

int TCapture::unitSize() const {
    return FEncoding == TEncoding::Utf16LE || FEncoding == TEncoding::Utf16BE ? 2 : 1;
}

bool TCapture::index() {
    FDataEnd = FDevice->size();
    const QByteArray head = FDevice->peek(3);
    const qsizetype mark = TextFile::byteOrderMarkLength(head);
    if (mark == 3)
        FEncoding = TEncoding::Utf8;
    else if (mark == 2)
        FEncoding = static_cast<unsigned char>(head[0]) == 0xFF ? TEncoding::Utf16LE : TEncoding::Utf16BE;
    // Asked only now, because it follows from the encoding just set. Nine bytes with a two-byte
    // mark leave seven of text, so FDataEnd becomes 8.
    const int unit = unitSize();
    // An odd byte at the end of UTF-16 text is no character; it is left out.
    FDataEnd -= (FDataEnd - mark) % unit;
    if (!FDevice->seek(mark))
        return false;

    // The line breaks are found in passing over the file in chunks, so the text is never
    // held whole: only the line starts are kept.
    bool inLine = false;
    // Kept across chunks: a CR may end one chunk and its LF begin the next, and the two must still
    // count as one break.
    bool afterCr = false;
    qint64 offset = mark;
    QByteArray chunk;
    const int high = FEncoding == TEncoding::Utf16BE ? 0 : 1; // byte holding the high half
    while (offset < FDataEnd) {
        chunk = FDevice->read(qMin<qint64>(ChunkBytes, FDataEnd - offset));
        if (chunk.isEmpty())
            return false;
        // A short read can end in the middle of a UTF-16 unit. Of five bytes four are used, and
        // the seek below goes back so that the fifth is read again with its other half.
        const qsizetype usable = chunk.size() - chunk.size() % unit;
        if (usable == 0)
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(chunk.constData());
        for (qsizetype i = 0; i < usable; i += unit) {
            unsigned c = p[i];
            // The whole unit is put together before it is compared; a single byte 0x0A may be half
            // of another character.
            if (unit == 2)
                c = p[i + high] << 8 | p[i + 1 - high];
            if (afterCr) {
                afterCr = false;
                if (c == '\n')
                    continue; // the LF of a CR LF
            }
            // A start is noted at the first unit after a break, not at the break itself. "a\n\nb"
            // gives starts 0, 2 and 3 and the end 4, so three lines, while "a\n" gives one.
            if (!inLine) {
                FStarts.push_back(offset + i);
                inLine = true;
            }
            if (c > '\r')
                continue;
            if (c == '\r') {
                inLine = false;
                afterCr = true;
            } else if (c == '\n') {
                inLine = false;
            }
        }
        offset += usable;
        if (usable != chunk.size() && !FDevice->seek(offset))
            return false;
    }
    // The closing entry lets the last line be measured like the others. Empty text has this entry
    // alone, and FCount is 0.
    FStarts.push_back(FDataEnd);
    FStarts.shrink_to_fit();
    FCount = static_cast<qsizetype>(FStarts.size()) - 1;
    // With its terminator a line of the longest length takes two units more.
    const qint64 longest = (MaxLineLength + 2) * unit;
    for (qsizetype i = 0; i < FCount; ++i)
        FLongLines += FStarts[i + 1] - FStarts[i] > longest;
    return true;
}

// May return fewer bytes than asked when the file has become shorter since it was indexed.
QByteArray TCapture::readRange(qint64 from, qint64 to) const {
    if (!FDevice || to <= from || !FDevice->seek(from))
        return {};
    return FDevice->read(to - from);
}

QString TCapture::decode(QByteArrayView bytes) const {
    switch (FEncoding) {
    case TEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE: {
        // The ranges read begin after the mark, so the byte order has to be named. Nothing is
        // carried over between calls, such as half a surrogate pair at the end of a cut line.
        QStringDecoder d(FEncoding == TEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
        return d(bytes);
    }
    case TEncoding::Ansi:
        break;
    }
    return TextFile::fromAnsi(bytes);
}

QString TCapture::line(qsizetype index) const {
    if (index < 0 || index >= FCount)
        return {};
    const qint64 start = FStarts[index];
    // Bounds the read: at most 65538 units, which is 131076 bytes in UTF-16, however long the line
    // is.
    const qint64 longest = (MaxLineLength + 2) * unitSize();
    return lineFrom(readRange(start, qMin(FStarts[index + 1], start + longest)),
                    FStarts[index + 1] - start > longest);
}

QString TCapture::lineFrom(QByteArrayView raw, bool cut) const {
    const qint64 longest = (MaxLineLength + 2) * unitSize();
    QString text = decode(raw.first(qMin<qsizetype>(raw.size(), longest)));
    if (cut || raw.size() > longest) {
        text.truncate(MaxLineLength);
        return text;
    }
    // Strip the one terminator the line was indexed with: LF, CR or CR LF.
    if (text.endsWith(u'\n')) {
        text.chop(1);
        if (text.endsWith(u'\r'))
            text.chop(1);
    } else if (text.endsWith(u'\r')) {
        text.chop(1);
    }
    return text;
}

void TCapture::scan(qsizetype first, const std::function<bool(qsizetype, const QString &)> &f) const {
    qsizetype i = qMax<qsizetype>(first, 0);
    while (i < FCount) {
        // Lines i to end - 1: as many whole lines as fit in a chunk, at least one.
        qsizetype end = i + 1;
        // With lines of 50 bytes, 20971 of them go into one read. The test on end keeps end + 1
        // within FStarts, whose last index is FCount.
        while (end < FCount && FStarts[end + 1] - FStarts[i] <= ChunkBytes)
            ++end;
        const qint64 base = FStarts[i];
        if (FStarts[end] - base > ChunkBytes) { // one line longer than a chunk
            // line() reads only the part that is shown, so the long line is never loaded whole.
            if (!f(i, line(i)))
                return;
            i = end;
            continue;
        }
        const QByteArray chunk = readRange(base, FStarts[end]);
        for (; i < end; ++i) {
            const qint64 from = FStarts[i] - base;
            const qint64 to = FStarts[i + 1] - base;
            if (to > chunk.size())
                return; // the file is no longer what was indexed
            // The chunk is already in memory, so f may itself call line() without disturbing this
            // pass. A line over the length limit is cut by its size in lineFrom.
            if (!f(i, lineFrom(QByteArrayView(chunk).sliced(from, to - from), false)))
                return;
        }
    }
}

bool TCapture::startsWithUtc(qsizetype index) const {
    if (index < 0 || index >= FCount)
        return false;
    const qint64 from = FStarts[index];
    // Three units are enough for "UTC". A shorter line brings its terminator or just fewer
    // characters, and the comparison fails.
    const qint64 to = qMin(FStarts[index + 1], from + 3 * unitSize());
    return decode(readRange(from, to)).startsWith(QLatin1String("UTC"), Qt::CaseSensitive);
}

} // namespace Corvaine
