#include "Capture.h"

#include "TextFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace Corvaine {

namespace {
constexpr qint64 ChunkBytes = 1 << 20;
// Pieces counted at once while indexing; shorter than the longest line, so a piece holding
// a line end tells where the line before it started to within a piece.
constexpr qsizetype PieceBytes = 16 * 1024;
constexpr qint64 WindowBytes = 256 * 1024;
constexpr qint64 JumpBytes = 16 * 1024;

// The bytes at `p` are `prefix`, one character a unit of the capture's encoding.
bool startsWithPrefix(const uchar *p, QStringView prefix, const TextReader::TUnits &units) {
    for (qsizetype k = 0; k < prefix.size(); ++k)
        if (TextReader::unitAt(p, k * units.size, units) != prefix[k].unicode())
            return false;
    return true;
}
} // namespace

TCapture::TCapture() = default;
TCapture::~TCapture() = default;

void TCapture::clear() {
    FDevice.reset();
    FPath.clear();
    FExisted = false;
    FFileSize = 0;
    FModified = 0;
    FSteps.clear();
    FSteps.shrink_to_fit();
    FCount = 0;
    FLongLines = 0;
    FDataStart = FDataEnd = 0;
    FEncoding = TEncoding::Ansi;
    FUnits = TextReader::TUnits();
    FCursorLine = -1;
    FWindow.clear();
    FWindowBase = 0;
}

bool TCapture::load(const QString &name) {
    const QFileInfo info(name);
    // Held by its absolute name: the same file, wherever the working folder goes.
    const QString path = info.absoluteFilePath();
    clear();
    FPath = path;
    FExisted = info.exists();
    FFileSize = info.size();
    FModified = info.lastModified().toMSecsSinceEpoch();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || file->isSequential())
        return false;
    FDevice = std::move(file);
    if (!index()) {
        clear();
        FPath = path;
        FExisted = info.exists();
        FFileSize = info.size();
        FModified = info.lastModified().toMSecsSinceEpoch();
        return false;
    }
    return true;
}

bool TCapture::changedOnDisk() const {
    if (FPath.isEmpty())
        return false;
    const QFileInfo info(FPath);
    if (info.exists() != FExisted)
        return true;
    return FExisted && (info.size() != FFileSize || info.lastModified().toMSecsSinceEpoch() != FModified);
}

void TCapture::setLines(const QStringList &lines) {
    clear();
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

bool TCapture::index() {
    FDataEnd = FDevice->size();
    const QByteArray head = FDevice->peek(TextReader::MarkHead);
    const TextReader::TByteOrderMark bom = TextReader::byteOrderMark(head);
    const qsizetype mark = bom.length;
    FEncoding = bom.encoding;
    FUnits.size = FEncoding == TEncoding::Utf16LE || FEncoding == TEncoding::Utf16BE ? 2 : 1;
    FUnits.bigEndian = FEncoding == TEncoding::Utf16BE;
    // An odd byte at the end of UTF-16 text is no character; it is left out.
    FDataEnd -= (FDataEnd - mark) % FUnits.size;
    FDataStart = mark;
    if (!FDevice->seek(mark))
        return false;
    FEnds = 0;
    FLineStart = mark;
    FLineStartExact = true;
    FSteps.push_back(mark);

    // One pass over the file in chunks; the last unit of each waits for the next chunk, so
    // a CR at a chunk's end is judged with the unit after it.
    const int unit = FUnits.size;
    QByteArray buffer;
    bool endsWithBreak = false;
    qint64 base = mark; // file offset of buffer[0]
    qint64 readTo = mark;
    for (;;) {
        const qint64 want = qMin<qint64>(ChunkBytes, FDataEnd - readTo);
        if (want > 0) {
            if (!FDevice->seek(readTo))
                return false;
            // Read into the buffer behind what it holds: one copy of the file's bytes.
            const qsizetype held = buffer.size();
            buffer.resize(held + want);
            if (FDevice->read(buffer.data() + held, want) != want)
                return false;
            readTo += want;
        }
        const bool atEnd = readTo >= FDataEnd;
        const qsizetype usable = buffer.size() - buffer.size() % unit;
        const qsizetype judged = atEnd ? usable : usable - unit;
        const auto *p = reinterpret_cast<const uchar *>(buffer.constData());
        for (qsizetype s = 0; s < judged; s += PieceBytes) {
            const qsizetype n = qMin<qsizetype>(PieceBytes, judged - s);
            indexPiece(p + s, base + s, n, s + n < usable);
        }
        if (atEnd) {
            const unsigned last = usable > 0 ? TextReader::unitAt(p, usable - unit, FUnits) : 0;
            endsWithBreak = last == '\r' || last == '\n';
            break;
        }
        buffer.remove(0, judged);
        base += judged;
    }
    // A last line without terminator counts.
    FCount = FEnds + (FDataEnd > FDataStart && !endsWithBreak ? 1 : 0);
    if (FCount > FEnds) {
        if (!FLineStartExact && FDataEnd - FLineStart > longest())
            makeStartExact();
        FLongLines += FDataEnd - FLineStart > longest();
    }
    if (FDataEnd == FDataStart)
        FSteps.clear();
    FSteps.shrink_to_fit();
    return true;
}

void TCapture::indexPiece(const uchar *p, qint64 base, qsizetype n, bool hasNext) {
    const qint64 nextStep = qint64(FSteps.size()) * IndexStep;
    if (FUnits.size == 1) {
        const qsizetype ends = TextReader::countLineEnds(p, n, hasNext);
        if (ends == 0)
            return;
        // Counted whole unless a step of the index falls in the piece or the line ending in
        // it may be a long one: those need each end's place.
        if (FEnds + ends < nextStep && base + n - FLineStart <= longest()) {
            FEnds += ends;
            FLineStart = base; // a lower bound: the last end's place is within the piece
            FLineStartExact = false;
            FLastEndPiece = base;
            FLastEndPieceEnd = base + n;
            return;
        }
    }
    if (!FLineStartExact && base + n - FLineStart > longest())
        makeStartExact();
    TextReader::forEachLineEnd(p, n, FUnits, hasNext, [this, base](qsizetype past) {
        countLine(base + past);
        return true;
    });
}

void TCapture::countLine(qint64 past) {
    ++FEnds;
    // The start of a line counted as a lower bound is too early by less than a piece, far
    // less than the longest line: only a line that may be long needed the exact start.
    FLongLines += FLineStartExact && past - FLineStart > longest();
    FLineStart = past;
    FLineStartExact = true;
    if (FEnds % IndexStep == 0 && past < FDataEnd)
        FSteps.push_back(past);
}

void TCapture::makeStartExact() {
    // The piece that held the last end is read again (seldom: only before a long line).
    const qint64 from = FLastEndPiece;
    const qint64 to = qMin(FDataEnd, FLastEndPieceEnd + FUnits.size);
    if (!FDevice->seek(from))
        return;
    const QByteArray piece = FDevice->read(to - from);
    const qsizetype n = qMin<qsizetype>(piece.size(), FLastEndPieceEnd - from);
    TextReader::forEachLineEnd(reinterpret_cast<const uchar *>(piece.constData()), n, FUnits,
                               piece.size() > n, [this, from](qsizetype past) {
                                   FLineStart = from + past;
                                   return true;
                               });
    FLineStartExact = true;
}

QByteArrayView TCapture::window(qint64 from) const {
    if (!FDevice || from >= FDataEnd)
        return {};
    const qint64 windowEnd = FWindowBase + FWindow.size();
    // Enough bytes behind `from` to judge one more unit, unless the data ends first.
    if (from < FWindowBase || from + 2 * FUnits.size > windowEnd) {
        if (!FDevice->seek(from))
            return {};
        // Reading on from the window: a whole window; a jump (to a step of the index, as the
        // start search makes one step after another) may need only a few lines.
        const bool onward = !FWindow.isEmpty() && from >= FWindowBase && from <= windowEnd;
        FWindow = FDevice->read(qMin(onward ? WindowBytes : JumpBytes, FDataEnd - from));
        FWindowBase = from;
    }
    return QByteArrayView(FWindow).sliced(from - FWindowBase);
}

std::optional<TCapture::TSpan> TCapture::locate(qsizetype index) const {
    if (index < 0 || index >= FCount)
        return std::nullopt;
    if (index == FCursorLine)
        return FCursor;
    // From the line after the one found last when it is on the way, else from the index.
    qsizetype line = index / IndexStep * IndexStep;
    qint64 pos = FSteps[size_t(index / IndexStep)];
    if (FCursorLine >= 0 && FCursorLine < index && FCursorLine + 1 >= line) {
        line = FCursorLine + 1;
        pos = FCursor.next;
    }
    TSpan span;
    bool haveStart = false;
    if (line == index) {
        span.start = pos;
        haveStart = true;
    }
    for (;;) {
        const QByteArrayView bytes = window(pos);
        if (bytes.isEmpty()) {
            // The data ends: it ends the last line, unless the file is shorter than indexed.
            if (haveStart && pos == FDataEnd && index == FCount - 1 && span.start < FDataEnd) {
                span.next = FDataEnd;
                break;
            }
            return std::nullopt;
        }
        const bool atEnd = pos + bytes.size() >= FDataEnd;
        const qsizetype whole = bytes.size() - bytes.size() % FUnits.size;
        const qsizetype n = atEnd ? whole : whole - FUnits.size;
        if (n <= 0)
            return std::nullopt;
        bool found = false;
        const qint64 base = pos;
        TextReader::forEachLineEnd(reinterpret_cast<const uchar *>(bytes.data()), n, FUnits, !atEnd,
                                   [&](qsizetype past) {
                                       ++line;
                                       if (haveStart) {
                                           span.next = base + past;
                                           found = true;
                                           return false;
                                       }
                                       if (line == index) {
                                           span.start = base + past;
                                           haveStart = true;
                                       }
                                       return true;
                                   });
        if (found)
            break;
        pos = base + n;
    }
    FCursorLine = index;
    FCursor = span;
    return span;
}

QByteArray TCapture::readRange(qint64 from, qint64 to) const {
    if (!FDevice || to <= from)
        return {};
    const QByteArrayView bytes = window(from);
    if (bytes.size() >= to - from)
        return bytes.first(to - from).toByteArray();
    if (!FDevice->seek(from))
        return {};
    return FDevice->read(to - from);
}

QString TCapture::decode(QByteArrayView bytes) const {
    // The file's mark lies before the first line: a U+FEFF at a line's start is a character of
    // that line, kept as the undecoded prefix test sees it.
    return TextFile::decodeAfterMark(FEncoding, bytes);
}

std::optional<QString> TCapture::tryLine(qsizetype index) const {
    const auto span = locate(index);
    if (!span)
        return std::nullopt;
    const qint64 to = qMin(span->next, span->start + longest());
    const QByteArray raw = readRange(span->start, to);
    if (raw.size() != to - span->start)
        return std::nullopt;
    return lineFrom(raw, span->next - span->start > longest());
}

QString TCapture::lineFrom(QByteArrayView raw, bool cut) const {
    QString text = decode(raw.first(qMin<qsizetype>(raw.size(), longest())));
    if (cut || raw.size() > longest()) {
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
    for (qsizetype i = qMax<qsizetype>(first, 0); i < FCount; ++i) {
        const auto text = tryLine(i);
        if (!text || !f(i, *text))
            return;
    }
}

bool TCapture::startsWith(qsizetype index, QStringView prefix) const {
    const auto span = locate(index);
    if (!span)
        return false;
    const qint64 length = prefix.size() * FUnits.size;
    if (span->next - span->start < length)
        return false;
    QByteArrayView bytes = window(span->start);
    QByteArray read;
    if (bytes.size() < length) {
        read = readRange(span->start, span->start + length);
        bytes = read;
    }
    if (bytes.size() < length)
        return false;
    return startsWithPrefix(reinterpret_cast<const uchar *>(bytes.data()), prefix, FUnits);
}

std::optional<qsizetype> TCapture::firstStartingWith(QStringView prefix, qsizetype from, qsizetype to) const {
    from = qMax<qsizetype>(from, 0);
    to = qMin(to, FCount);
    if (from >= to)
        return std::nullopt;
    if (startsWith(from, prefix))
        return from;
    const auto first = locate(from);
    if (!first)
        return std::nullopt;
    // Onward through the read window, each line's start taken from the line end before it
    // rather than found anew: a capture without such a line costs one pass over its bytes.
    // The prefix holds no line break, so it cannot match across a line's end.
    const int unit = FUnits.size;
    const qsizetype length = prefix.size() * unit;
    auto matches = [&](const uchar *p) { return startsWithPrefix(p, prefix, FUnits); };
    qsizetype line = from + 1;
    qint64 pos = first->next; // where the line ends are looked for next
    bool lineStartsAtPos = true;
    while (line < to) {
        if (lineStartsAtPos) {
            // The window may hold only a unit or two of it.
            const QByteArray head = readRange(pos, qMin(pos + length, FDataEnd));
            if (head.size() == length && matches(reinterpret_cast<const uchar *>(head.constData())))
                return line;
        }
        const QByteArrayView bytes = window(pos);
        if (bytes.isEmpty())
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(bytes.data());
        const bool atEnd = pos + bytes.size() >= FDataEnd;
        const qsizetype whole = bytes.size() - bytes.size() % unit;
        const qsizetype n = atEnd ? whole : whole - unit;
        if (n <= 0)
            return std::nullopt;
        std::optional<qsizetype> found;
        bool past = false; // beyond `to`
        qint64 again = -1; // a line start too near the window's end: read on from there
        const qint64 base = pos;
        TextReader::forEachLineEnd(p, n, FUnits, !atEnd, [&](qsizetype end) {
            if (++line >= to) {
                past = true;
                return false;
            }
            if (end + length <= bytes.size()) {
                if (matches(p + end))
                    found = line;
                return !found;
            }
            if (atEnd)
                return true; // shorter than the prefix
            again = base + end;
            return false;
        });
        if (found || past)
            return found;
        if (again >= 0) {
            pos = again;
            lineStartsAtPos = true;
            continue;
        }
        if (atEnd)
            return std::nullopt;
        pos = base + n;
        lineStartsAtPos = false;
    }
    return std::nullopt;
}

} // namespace Corvaine
