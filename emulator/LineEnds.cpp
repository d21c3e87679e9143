#include "LineEnds.h"

namespace Corvaine::LineEnds {

qsizetype countEnds(const uchar *p, qsizetype n, bool hasNext) {
    if (n <= 0)
        return 0;
    // A loop without branches over all but the last byte, which the compiler vectorises: an
    // LF ends a line, and so does a CR that no LF follows.
    qsizetype ends = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        ends += (p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n'));
    const uchar last = p[n - 1];
    if (last == '\n' || (last == '\r' && !(hasNext && p[n] == '\n')))
        ++ends;
    return ends;
}

} // namespace Corvaine::LineEnds
