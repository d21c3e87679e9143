#include "TextReader.h"

namespace TextReader {

qsizetype countLineEnds(const uchar *p, qsizetype n, bool hasNext) {
    if (n <= 0)
        return 0;
    // Loops without branches over all but the last byte, which the compiler vectorises: an
    // LF ends a line, and so does a CR that no LF follows. Counted in bytes over runs of 255,
    // so that sixteen or more bytes are compared at once.
    qsizetype ends = 0;
    qsizetype i = 0;
    constexpr qsizetype Run = 255;
    for (; i + Run < n - 1; i += Run) {
        unsigned char run = 0;
        for (qsizetype j = i; j < i + Run; ++j)
            run += (p[j] == '\n') | ((p[j] == '\r') & (p[j + 1] != '\n'));
        ends += run;
    }
    for (; i + 1 < n; ++i)
        ends += (p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n'));
    const uchar last = p[n - 1];
    if (last == '\n' || (last == '\r' && !(hasNext && p[n] == '\n')))
        ++ends;
    return ends;
}

} // namespace TextReader
