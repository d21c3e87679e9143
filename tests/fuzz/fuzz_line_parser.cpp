// The analysis's line parser: the lines of the input (one per line end) give the same
// records and channels from bytes as from their UTF-16 text, and from bytes read in place
// with readable memory after each line as from bytes read with care; every record is of a
// known kind and names a line it was given.
#include "FuzzCheck.h"
#include "LineRecords.h"
#include "TextReader.h"

#include <QString>
#include <cstring>
#include <vector>

using Tessmoor::TLineParser;
using Tessmoor::TLineRecord;

namespace {
bool same(const std::vector<TLineRecord> &x, const std::vector<TLineRecord> &y) {
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i) {
        const TLineRecord &a = x[i], &b = y[i];
        if (a.kind != b.kind || a.flags != b.flags || a.a != b.a || a.b != b.b || a.c != b.c ||
            a.line != b.line || std::memcmp(&a.d, &b.d, sizeof a.d) != 0)
            return false;
    }
    return true;
}

struct TRun {
    std::vector<TLineRecord> records;
    std::vector<qint32> channels;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    std::vector<std::pair<qsizetype, qsizetype>> lines; // start, length
    TextReader::forEachLine(bytes, qsizetype(size),
                            [&](const uchar *line, qsizetype n) { lines.emplace_back(line - bytes, n); });

    TRun careful, inPlace, utf16;
    TLineParser carefulParser, inPlaceParser(true), utf16Parser;
    carefulParser.keepChannels(&careful.channels);
    inPlaceParser.keepChannels(&inPlace.channels);
    utf16Parser.keepChannels(&utf16.channels);
    std::vector<uchar> padded;
    for (const auto &[start, n] : lines) {
        carefulParser.addLine(bytes + start, n, careful.records);
        // Exactly the line, then ReadableAfter bytes that are not part of it.
        padded.assign(bytes + start, bytes + start + n);
        padded.resize(size_t(n + TLineParser::ReadableAfter), uchar('7'));
        inPlaceParser.addLine(padded.data(), n, inPlace.records);
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(bytes + start), n);
        utf16Parser.addLine(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), utf16.records);
    }
    FUZZ_CHECK(same(careful.records, utf16.records));
    FUZZ_CHECK(same(careful.records, inPlace.records));
    FUZZ_CHECK(careful.channels == utf16.channels && careful.channels == inPlace.channels);

    qint32 previous = -1;
    for (const TLineRecord &r : careful.records) {
        FUZZ_CHECK(r.kind <= TLineRecord::BadTime);
        FUZZ_CHECK(r.line > previous && r.line < qint32(lines.size()));
        previous = r.line;
        if (r.kind == TLineRecord::Time)
            FUZZ_CHECK(r.b >= 0 && r.b < 86400);
    }
    return 0;
}
