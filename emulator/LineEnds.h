#pragma once
// Where the lines of a capture end: at CR LF, a lone CR or a lone LF, in text of one-byte
// units or of UTF-16 units in either byte order. The capture's one place for line breaks.
#include <QByteArrayView>
#include <QtGlobal>

namespace Corvaine::LineEnds {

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
template <typename F> void forEachEnd(const uchar *p, qsizetype n, TUnits u, bool hasNext, F &&onEnd) {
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

// The number of line ends forEachEnd finds among one-byte units, many times faster than
// calling back for each.
qsizetype countEnds(const uchar *p, qsizetype n, bool hasNext);

} // namespace Corvaine::LineEnds
