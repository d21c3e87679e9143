// The line splitter: the input fed in pieces (cut where its first bytes say) gives the same
// lines, starts and cuts as fed whole, with and without a length limit; no line is longer
// than the limit and none holds a line end.
#include "FuzzCheck.h"
#include "TextReader.h"

#include <algorithm>
#include <string>
#include <vector>

using TextReader::TLine;
using TextReader::TLineSplitter;

namespace {
struct TSeen {
    std::basic_string<uchar> text;
    qint64 start;
    bool cut;
    bool operator==(const TSeen &) const = default;
};

struct TResult {
    std::vector<TSeen> lines;
    qint64 cutLines = 0;
    qint64 position = 0;
    bool operator==(const TResult &) const = default;
};

TResult split(const uchar *p, qsizetype n, qsizetype longest, const std::vector<qsizetype> &edges) {
    TLineSplitter<uchar> splitter(longest);
    TResult result;
    auto on = [&](const TLine<uchar> &line) {
        FUZZ_CHECK(line.size >= 0 && line.size <= longest);
        FUZZ_CHECK(!line.cut || line.size == longest);
        for (qsizetype i = 0; i < line.size; ++i)
            FUZZ_CHECK(line.text[i] != '\r' && line.text[i] != '\n');
        result.lines.push_back(
            {std::basic_string<uchar>(line.text, size_t(line.size)), line.start, line.cut});
        return true;
    };
    qsizetype from = 0;
    for (const qsizetype edge : edges) {
        splitter.feed(p + from, edge - from, on);
        from = edge;
    }
    splitter.feed(p + from, n - from, on);
    splitter.finish(on);
    FUZZ_CHECK(splitter.lines() == qint64(result.lines.size()));
    result.cutLines = splitter.cutLines();
    result.position = splitter.position();
    return result;
}
// The rule read plainly: CR LF, a lone CR or a lone LF ends a line; a last line without
// end counts, a final line end adds none.
std::vector<TSeen> plainLines(const uchar *p, qsizetype n) {
    std::vector<TSeen> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n')
            continue;
        lines.push_back({std::basic_string<uchar>(p + start, size_t(i - start)), start, false});
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back({std::basic_string<uchar>(p + start, size_t(n - start)), start, false});
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes: the length limit and the piece length; the rest is the text.
    const qsizetype longest = 1 + data[0] % 48;
    const qsizetype step = 1 + data[1] % 16;
    const auto *p = reinterpret_cast<const uchar *>(data + 2);
    const qsizetype n = qsizetype(size - 2);
    std::vector<qsizetype> edges;
    for (qsizetype e = step; e < n; e += step + (e % 3))
        edges.push_back(e);

    for (const qsizetype limit : {longest, TextReader::NoLimit}) {
        const TResult whole = split(p, n, limit, {});
        const TResult pieces = split(p, n, limit, edges);
        FUZZ_CHECK(whole == pieces);
        FUZZ_CHECK(whole.position == n);
        for (const TSeen &line : whole.lines)
            FUZZ_CHECK(line.start >= 0 && line.start + qint64(line.text.size()) <= n &&
                       std::equal(line.text.begin(), line.text.end(), p + line.start));
        if (limit == TextReader::NoLimit)
            FUZZ_CHECK(whole.cutLines == 0 && whole.lines == plainLines(p, n));
    }
    return 0;
}
