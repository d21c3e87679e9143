#pragma once
// How every program reads text: one line-end rule (CR LF, a lone CR or a lone LF ends a
// line, also when a CR and its LF arrive in different pieces; a last line without end
// counts, a final line end adds no empty line), one byte-order-mark decision, one check
// that a path is a regular file, and one limit on the length of a line.
#include <QByteArrayView>
#include <QString>
#include <QtCore/qalgorithms.h>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace TextReader {

// The most of one line that a reader keeps. A receiver line is about a hundred characters
// and the serial packetiser cuts at this length too; a longer line is garbage, handed on
// cut to this length and counted, its rest skipped up to its line end, so that a file
// without line ends costs no more memory than this.
inline constexpr qsizetype LongestLine = 64 * 1024;
// For a text held whole in memory, whose lines are handed on where they stand.
inline constexpr qsizetype NoLimit = std::numeric_limits<qsizetype>::max() / 2;

// The encoding a text's first bytes name: UTF-8 (EF BB BF), UTF-16 little-endian (FF FE),
// UTF-16 big-endian (FE FF), or else the ANSI code page; `length` is the mark's. A UTF-16
// mark counts only when the text after it is UTF-16: its first line end is a CR or LF of
// two bytes (0D 00 or 0A 00 little-endian, 00 0D or 00 0A big-endian), or, with no line
// end in the head, most of its characters have a zero high byte. Two bytes of line noise
// at the start of an 8-bit day log are thus read as the bytes they are, and kept.
// `head`: the first MarkHead bytes of the text, or all of a shorter one.
inline constexpr qsizetype MarkHead = 4096;
enum class TEncoding { Ansi, Utf8, Utf16LE, Utf16BE };
struct TByteOrderMark {
    TEncoding encoding = TEncoding::Ansi;
    qsizetype length = 0;
};
TByteOrderMark byteOrderMark(QByteArrayView head);

// A path that exists but is no regular file (a folder, pipe, device or socket): opening
// one may block, and reading one may never end, so no reader opens it.
bool existsButIsNoFile(const QString &path);
inline constexpr const char *NoFileReason = "It is not a regular file.";
// Throws EFileError ("Cannot open file ...", the full path, NoFileReason) for such a path.
void requireRegularFile(const QString &path);

// One line as a reader hands it on: without its line end, at most the limit long.
template <class Char> struct TLine {
    const Char *text = nullptr;
    qsizetype size = 0;
    qint64 start = 0; // where its first character is, counted from the first one fed
    bool cut = false; // longer than the limit: `text` is its first `limit` characters
};

namespace Detail {
// The first place from `i` on that holds a character code up to CR, `n` when none; bytes
// are tested many at a time, as nearly all are text.
template <class Char> inline qsizetype nextUpToCr(const Char *p, qsizetype i, qsizetype n) {
    if constexpr (sizeof(Char) == 1) {
#ifdef __SSE2__
        // Sixteen at a time where the processor has SSE2 (every x86-64 one): a byte up to CR
        // is one whose unsigned minimum with CR is itself.
        const __m128i cr = _mm_set1_epi8('\r');
        for (; i + 16 <= n; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, cr), b)))
                return i + qCountTrailingZeroBits(quint32(found));
        }
#endif
        constexpr quint64 Ones = 0x0101010101010101ULL;
        constexpr quint64 Highs = 0x8080808080808080ULL;
        for (; i + 8 <= n; i += 8) {
            const quint64 w = qFromLittleEndian<quint64>(p + i);
            // A byte below 14 sets its high bit here; the lowest one set is the first such
            // byte, as no borrow reaches it from the bytes before.
            if (const quint64 found = (w - 14 * Ones) & ~w & Highs)
                return i + qCountTrailingZeroBits(found) / 8;
        }
    }
    while (i < n && p[i] > u'\r')
        ++i;
    return i;
}
} // namespace Detail

// The first line end at or after `i` in p[0, n): `end` is its CR or LF (n when there is
// none), `next` where the line after it begins. A CR in the last place is `open`: its LF,
// if any, is not among the n characters.
struct TBreak {
    qsizetype end = 0;
    qsizetype next = 0;
    bool open = false;
};
template <class Char> inline TBreak findBreak(const Char *p, qsizetype i, qsizetype n) {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");
    for (;; ++i) {
        i = Detail::nextUpToCr(p, i, n);
        if (i >= n)
            return {n, n, false};
        if (p[i] == u'\n')
            return {i, i + 1, false};
        if (p[i] == u'\r') {
            if (i + 1 == n)
                return {i, n, true};
            return {i, p[i + 1] == u'\n' ? i + 2 : i + 1, false};
        }
    }
}

// Line ends found in raw bytes, for a reader that indexes a file by where its lines start
// and hands no line on (Corvaine's capture): units of one byte, or UTF-16 in either byte
// order. The same rule as findBreak.
struct TUnits {
    int size = 1;           // bytes per unit: 1, or 2 for UTF-16
    bool bigEndian = false; // for UTF-16
};

// The unit at byte position i.
inline unsigned unitAt(const uchar *p, qsizetype i, TUnits u) {
    if (u.size == 1)
        return p[i];
    return u.bigEndian ? unsigned(p[i]) << 8 | p[i + 1] : unsigned(p[i + 1]) << 8 | p[i];
}

// Calls onEnd(past) for each line end among the units in bytes [0, n) of p, `past` being
// the byte just behind the line's terminator (where the next line starts); stops early
// when onEnd returns false. The unit at n is read as lookahead when `hasNext` (a CR that an
// LF follows does not end its line, the LF does); without it a CR in the last unit ends its
// line, so a caller passes hasNext = false only at the end of the data.
template <typename F> void forEachLineEnd(const uchar *p, qsizetype n, TUnits u, bool hasNext, F &&onEnd) {
    if (u.size == 1) {
        for (qsizetype i = 0; i < n;) {
            const TBreak b = findBreak(p, i, n);
            if (b.end == n || (b.open && hasNext && p[n] == '\n'))
                return;
            if (!onEnd(b.next))
                return;
            i = b.next;
        }
        return;
    }
    for (qsizetype i = 0; i < n; i += u.size) {
        const unsigned c = unitAt(p, i, u);
        if (c > '\r' || (c != '\r' && c != '\n'))
            continue;
        if (c == '\r' && (i + u.size < n || hasNext) && unitAt(p, i + u.size, u) == '\n')
            continue; // the LF ends it
        if (!onEnd(i + u.size))
            return;
    }
}

// The number of line ends forEachLineEnd finds among one-byte units, many times faster than
// calling back for each (the start-up cost of a large capture).
qsizetype countLineEnds(const uchar *p, qsizetype n, bool hasNext);

// Cuts text that arrives in pieces into lines by the one rule. `Char` is char16_t for
// UTF-16 text, or uchar for bytes of a text whose line ends are single bytes (any ANSI code
// page, UTF-8). A line that lies whole in a piece is handed on where it stands; one that
// spans pieces is gathered in a buffer of at most `longest` characters. A line longer than
// `longest` is handed on once, cut, and its rest skipped. After every line handed on,
// ReadableAfter more characters are readable memory when the piece it lies in has them
// (a line from the buffer always has them), for parsers that read ahead.
template <class Char> class TLineSplitter {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");

public:
    static constexpr qsizetype ReadableAfter = 64;

    explicit TLineSplitter(qsizetype longest = LongestLine) : FLongest(longest) {}

    // Hands on(const TLine<Char> &) every line that ends in this piece; on returns false to
    // stop, and feed then returns false. `last`: no piece follows, so the piece's last line
    // needs no line end (finish() is then not needed).
    template <class On> bool feed(const Char *p, qsizetype n, On &&on, bool last = false);
    // The end of the text: a last line without line end is handed on.
    template <class On> bool finish(On &&on) { return feed(static_cast<const Char *>(nullptr), 0, on, true); }
    // Starts again as for a new text.
    void reset();

    // Characters fed so far.
    qint64 position() const { return FPosition; }
    // Where the next line handed on begins at the earliest: the start of the unfinished line,
    // or the position while the rest of a cut line is being skipped.
    qint64 nextLineStart() const { return FSkipping ? FPosition : FLineStart; }
    qint64 lines() const { return FLines; }
    qint64 cutLines() const { return FCutLines; }

private:
    template <class On> bool hand(On &&on, const Char *text, qsizetype size, bool cut);
    // The held start of the line followed by `more`, in the buffer.
    const Char *gather(const Char *more, qsizetype size);

    qsizetype FLongest;
    std::vector<Char> FBuffer; // the start of a line that spans pieces, then ReadableAfter more
    qsizetype FHeld = 0;
    bool FAfterCr = false; // the last piece ended with a CR whose LF may begin this one
    bool FSkipping = false;
    qint64 FPosition = 0;
    qint64 FLineStart = 0;
    qint64 FLines = 0;
    qint64 FCutLines = 0;
};

// Calls f(const Char *line, qsizetype size) for every line of a text held whole.
template <class Char, class F> void forEachLine(const Char *text, qsizetype size, F &&f) {
    TLineSplitter<Char> splitter(NoLimit);
    splitter.feed(
        text, size,
        [&](const TLine<Char> &line) {
            f(line.text, line.size);
            return true;
        },
        true);
}

// --- implementation of the templates ---
template <class Char> void TLineSplitter<Char>::reset() {
    FHeld = 0;
    FAfterCr = FSkipping = false;
    FPosition = FLineStart = FLines = FCutLines = 0;
}

template <class Char> const Char *TLineSplitter<Char>::gather(const Char *more, qsizetype size) {
    if (qsizetype(FBuffer.size()) < FHeld + size + ReadableAfter)
        FBuffer.resize(size_t(FHeld + size + ReadableAfter));
    std::copy(more, more + size, FBuffer.begin() + FHeld);
    FHeld += size;
    return FBuffer.data();
}

template <class Char>
template <class On>
bool TLineSplitter<Char>::hand(On &&on, const Char *text, qsizetype size, bool cut) {
    ++FLines;
    FCutLines += cut;
    const bool go = on(TLine<Char>{text, size, FLineStart, cut});
    FHeld = 0;
    return go;
}

template <class Char>
template <class On>
bool TLineSplitter<Char>::feed(const Char *p, qsizetype n, On &&on, bool last) {
    qsizetype i = 0;
    if (FAfterCr && n > 0) {
        FAfterCr = false;
        if (p[0] == u'\n') {
            i = 1; // the LF of a CR LF
            ++FLineStart;
        }
    }
    auto after = [&](const TBreak &b) {
        FAfterCr = b.open;
        FLineStart = FPosition + b.next;
        return b.next;
    };
    bool go = true;
    while (go && i < n) {
        const TBreak b = findBreak(p, i, n);
        if (FSkipping) {
            if (b.end == n)
                break;
            FSkipping = false;
            i = after(b);
            continue;
        }
        const qsizetype length = FHeld + (b.end - i);
        if (length > FLongest) {
            // Too long: its first FLongest characters once, its rest skipped.
            const qsizetype take = FLongest - FHeld;
            const Char *text = FHeld > 0 ? gather(p + i, take) : p + i;
            go = hand(on, text, FLongest, true);
            if (b.end == n) {
                FSkipping = true;
                break;
            }
            i = after(b);
            continue;
        }
        if (b.end == n) {
            if (last) {
                const Char *text = FHeld > 0 ? gather(p + i, n - i) : p + i;
                go = hand(on, text, length, false);
            } else {
                gather(p + i, n - i);
            }
            i = n;
            break;
        }
        const Char *text = FHeld > 0 ? gather(p + i, b.end - i) : p + i;
        go = hand(on, text, length, false);
        i = after(b);
    }
    FPosition += n;
    if (last && go && FHeld > 0 && !FSkipping)
        go = hand(on, FBuffer.data(), FHeld, false); // a last line begun in an earlier piece
    if (last)
        FAfterCr = false;
    return go;
}

} // namespace TextReader
