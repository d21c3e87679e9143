#include "LineRecords.h"

#include "DayCount.h"
#include "ReceiverLines.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Every call within made inline: for the short lines of a day log the calls, rather than
// the work they do, were much of a line's cost.
#if defined(__GNUC__) || defined(__clang__)
#define TESSMOOR_FLATTEN __attribute__((flatten))
#else
#define TESSMOOR_FLATTEN
#endif

namespace Tessmoor {

namespace {

using namespace std::string_view_literals;

using ReceiverLines::LineKind;

// Characters of a line as the parser reads them: UTF-16 units or Latin-1 bytes, whose
// values are both the characters' codes, so one set of rules serves both.
template <class Char> struct TText {
    const Char *p = nullptr;
    qsizetype n = 0;
    // As QStringView::mid: clipped to the text, empty beyond its end.
    TText mid(qsizetype pos, qsizetype length) const {
        if (pos >= n)
            return {p + n, 0};
        return {p + pos, std::min(length, n - pos)};
    }
};

// A whole number as a field or list entry may hold it, by the receiver vocabulary's rule.
template <class Char> inline std::optional<int> readInt(TText<Char> s) {
    return ReceiverLines::readWholeNumber(s.p, s.n);
}

// The year of a time line: the integer written as "20" followed by its two columns.
template <class Char> inline std::optional<int> readYear(TText<Char> yy) {
    int year = 20;
    for (qsizetype i = 0; i < yy.n; ++i) {
        const unsigned digit = unsigned(yy.p[i]) - u'0';
        if (digit > 9)
            return std::nullopt;
        year = year * 10 + int(digit);
    }
    return year;
}

// A field of exactly two ASCII digits, as the receiver writes every field of a time line;
// -1 for anything else (a blank, a sign, a letter, a field cut short by the line's end).
template <class Char> inline int twoDigits(TText<Char> field) {
    if (field.n != 2)
        return -1;
    const unsigned tens = unsigned(field.p[0]) - u'0';
    const unsigned ones = unsigned(field.p[1]) - u'0';
    return tens <= 9 && ones <= 9 ? int(tens * 10 + ones) : -1;
}

// A two-character field compared as text, exactly.
template <class Char> inline bool isText(TText<Char> field, char16_t first, char16_t second) {
    return field.n == 2 && field.p[0] == first && field.p[1] == second;
}

// Which of the words of a fix-and-mode line occur anywhere in it, case included: found in
// one walk over the line rather than one search for each.
using ReceiverLines::TFixModeWords;
static_assert(TLineRecord::NoFix == quint8(ReceiverLines::FixType::NoFix) &&
              TLineRecord::Fix2D == quint8(ReceiverLines::FixType::Fix2D) &&
              TLineRecord::Fix3D == quint8(ReceiverLines::FixType::Fix3D));
static_assert(TLineRecord::Inactive == quint8(ReceiverLines::LockMode::Inactive) &&
              TLineRecord::Coarse == quint8(ReceiverLines::LockMode::Coarse) &&
              TLineRecord::FineOrControl == quint8(ReceiverLines::LockMode::FineOrControl));

template <class Char> TFixModeWords fixModeWordsByWalk(TText<Char> line) {
    TFixModeWords found;
    auto at = [line](qsizetype i, std::u16string_view word) {
        return line.n - i >= qsizetype(word.size()) && std::equal(word.begin(), word.end(), line.p + i);
    };
    // The line begins with "Fix, Mode", where none of the words can begin.
    for (qsizetype i = ReceiverLines::FixModeKeyLength; i < line.n; ++i) {
        // One comparison passes over nearly every character: the words begin with 2, 3, C
        // or F, all between '2' and 'F'.
        if (unsigned(line.p[i]) - u'2' > unsigned(u'F' - u'2'))
            continue;
        switch (line.p[i]) {
        case u'3':
            found.fix3D = found.fix3D || at(i, ReceiverLines::WordFix3D);
            break;
        case u'2':
            found.fix2D = found.fix2D || at(i, ReceiverLines::WordFix2D);
            break;
        case u'F':
            found.fine = found.fine || at(i, ReceiverLines::WordFine);
            break;
        case u'C':
            found.control = found.control || at(i, ReceiverLines::WordControl);
            found.coarse = found.coarse || at(i, ReceiverLines::WordCoarse);
            break;
        default:
            break;
        }
    }
    return found;
}

#ifdef __SSE2__
// The words as the comparisons below spell them.
static_assert(ReceiverLines::WordFix3D == u"3D"sv && ReceiverLines::WordFix2D == u"2D"sv &&
              ReceiverLines::WordFine == u"Fine"sv && ReceiverLines::WordCoarse == u"Coarse"sv &&
              ReceiverLines::WordControl == u"Control"sv);

// The same for a line of up to ShortLine characters, as the receiver writes them: sixteen
// places at a time, each word tested at every place at once, so that which words a line
// holds costs no branch on its characters.
constexpr qsizetype ShortLine = 48;

template <class Char> TFixModeWords fixModeWords(TText<Char> line, bool inPlace) {
    if (line.n > ShortLine)
        return fixModeWordsByWalk(line);
    // Bytes read where they stand when what follows the line may be read too; else the
    // line's characters copied as bytes (0 for any beyond Latin-1).
    alignas(16) uchar copy[ShortLine + 16 + 8];
    const uchar *bytes = copy;
    if (sizeof(Char) == 1 && inPlace) {
        bytes = reinterpret_cast<const uchar *>(line.p);
    } else {
        std::memset(copy, 0, sizeof copy);
        for (qsizetype i = 0; i < line.n; ++i)
            copy[i] = unsigned(line.p[i]) < 256 ? uchar(line.p[i]) : 0;
    }
    int fix3D = 0, fix2D = 0, fine = 0, control = 0, coarse = 0;
    for (qsizetype from = ReceiverLines::FixModeKeyLength; from < line.n; from += 16) {
        auto is = [&](int k, char c) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + from + k)),
                                  _mm_set1_epi8(c));
        };
        // The places where a word of `length` characters ends within the line.
        auto within = [&](qsizetype length) {
            const qsizetype places = std::clamp<qsizetype>(line.n - length - from + 1, 0, 16);
            return int((1u << places) - 1);
        };
        auto all = [](auto... masks) {
            __m128i m = _mm_set1_epi8(-1);
            ((m = _mm_and_si128(m, masks)), ...);
            return _mm_movemask_epi8(m);
        };
        const __m128i d = is(1, 'D');
        fix3D |= all(is(0, '3'), d) & within(2);
        fix2D |= all(is(0, '2'), d) & within(2);
        fine |= all(is(0, 'F'), is(1, 'i'), is(2, 'n'), is(3, 'e')) & within(4);
        const __m128i co = _mm_and_si128(is(0, 'C'), is(1, 'o'));
        coarse |= all(co, is(2, 'a'), is(3, 'r'), is(4, 's'), is(5, 'e')) & within(6);
        control |= all(co, is(2, 'n'), is(3, 't'), is(4, 'r'), is(5, 'o'), is(6, 'l')) & within(7);
    }
    return {fix3D != 0, fix2D != 0, fine != 0, control != 0, coarse != 0};
}
#else
template <class Char> TFixModeWords fixModeWords(TText<Char> line, bool) {
    return fixModeWordsByWalk(line);
}
#endif

// A satellite list holds at most 99 characters, so far fewer entries than 16 bits count.
inline qint16 entryCount(int entries) {
    return static_cast<qint16>(std::min(entries, 32767));
}

// A list of decimal digits and commas only, as the receiver writes every list, read in
// one walk: visit(value) for each item, 0 for an empty one or one beyond 32 bits, as the
// general rule and readInt give them. False for any other list, whose items may then
// already have been visited in part.
template <class Char, class Visit> inline bool readPlainList(TText<Char> list, Visit &&visit) {
    if (list.n == 0)
        return true;
    constexpr quint64 TooLarge = 1ULL << 40; // stays beyond 32 bits, never overflows
    quint64 value = 0;
    for (qsizetype i = 0; i < list.n; ++i) {
        const unsigned c = unsigned(list.p[i]);
        const unsigned digit = c - u'0';
        if (digit <= 9) {
            value = std::min(value * 10 + digit, TooLarge);
        } else if (c == u',') {
            visit(value > 2147483647ULL ? 0 : int(value));
            value = 0;
        } else {
            return false;
        }
    }
    visit(value > 2147483647ULL ? 0 : int(value));
    return true;
}

} // namespace

template <class Char>
void TLineParser::timeLine(const Char *chars, qsizetype size, std::vector<TLineRecord> &records) {
    const TText<Char> line{chars, size};
    auto field = [line](int i) { return line.mid(ReceiverLines::TimeFieldColumns[i] - 1, 2); };
    const TText<Char> hourField = field(0), minuteField = field(1), secondField = field(2);
    const std::optional<int> hour = readInt(hourField);
    const std::optional<int> minute = readInt(minuteField);
    const std::optional<int> second = readInt(secondField);
    if (!hour || !minute || !second || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 ||
        *second < 0 || *second > 59) {
        // A time that does not read changes nothing but the count of bad time lines.
        records.push_back(TLineRecord{TLineRecord::BadTime});
        return;
    }
    TLineRecord r{TLineRecord::Time};
    r.b = *hour * 3600 + *minute * 60 + *second;
    // As DayCount::fromTime, to the bit: the whole seconds are exact in a double.
    r.d = double(r.b) / DayCount::SecondsPerDay;

    const std::optional<int> day = readInt(field(3));
    const std::optional<int> month = readInt(field(4));
    const std::optional<int> year = readYear(field(5));
    bool dateValid = day && month && year;
    // The date changes once a day; its day count is worked out again only then.
    if (dateValid && !FDateCache[0].is(*day, *month, *year)) {
        if (FDateCache[1].is(*day, *month, *year)) {
            std::swap(FDateCache[0], FDateCache[1]);
        } else {
            dateValid = QDate::isValid(*year, *month, *day);
            if (dateValid) {
                FDateCache[1] = FDateCache[0];
                FDateCache[0] = {*day, *month, *year, int(DayCount::fromDate(QDate(*year, *month, *day)))};
            }
        }
    }
    if (dateValid) {
        r.flags |= TLineRecord::DateValid;
        // The same time and date, with every field written as the receiver writes it: a
        // blank-padded or cut field reads as a number above but would put the line hours or
        // centuries away from its neighbours.
        if (twoDigits(hourField) >= 0 && twoDigits(minuteField) >= 0 && twoDigits(secondField) >= 0 &&
            twoDigits(field(3)) >= 0 && twoDigits(field(4)) >= 0 && twoDigits(field(5)) >= 0)
            r.flags |= TLineRecord::Strict;
        r.c = FDateCache[0].dayNumber;
        r.d += double(FDateCache[0].dayNumber);
        // The hour 00 after midnight still belongs to the day the log began on.
        if (!isText(hourField, u'0', u'0') && !isText(minuteField, u'0', u'0'))
            r.flags |= TLineRecord::LastDayQualifies;
        if (isText(secondField, u'0', u'0'))
            r.flags |= TLineRecord::Second00;
        else if (isText(secondField, u'0', u'1'))
            r.flags |= TLineRecord::Second01;
    }
    records.push_back(r);
}

template <class Char>
TESSMOOR_FLATTEN void TLineParser::addLine(const Char *chars, qsizetype size,
                                           std::vector<TLineRecord> &records) {
    const TText<Char> line{chars, size};
    const LineKind kind = ReceiverLines::analysisLineKind(chars, size);
    const qint32 lineIndex = FLine++;
    const size_t recordsBefore = records.size();
    // The list of a satellite line: its 99 columns from column 13.
    auto forEachEntry = [list = line.mid(12, 99)](auto &&f) {
        ReceiverLines::forEachCommaItem(list.p, list.n, [&](const Char *item, qsizetype n) {
            f(TText<Char>{item, n});
        });
    };
    switch (kind) {
    case LineKind::Time:
        timeLine(chars, size, records);
        break;
    case LineKind::PdopSats:
    case LineKind::Pdop: {
        TLineRecord r{kind == LineKind::Pdop ? TLineRecord::Pdop : TLineRecord::PdopSats};
        // Two columns hold at most "99" or "-9".
        const std::optional<int> value = ReceiverLines::pdopValue(chars, size);
        r.a = static_cast<qint16>(value.value_or(11));
        if (!value)
            r.flags = TLineRecord::PdopUnreadable;
        records.push_back(r);
        break;
    }
    case LineKind::SatPrn: {
        int entries = 0;
        int inUse = 0;
        const size_t kept = FChannels ? FChannels->size() : 0;
        auto prn = [&](int value) {
            ++entries;
            inUse += value > 0;
            if (FChannels)
                FChannels->push_back(value);
        };
        if (!readPlainList(line.mid(12, 99), prn)) {
            entries = inUse = 0;
            if (FChannels)
                FChannels->resize(kept);
            forEachEntry([&](TText<Char> item) { prn(readInt(item).value_or(0)); });
        }
        TLineRecord r{TLineRecord::SatPrn};
        r.a = entryCount(entries);
        r.b = inUse;
        records.push_back(r);
        break;
    }
    case LineKind::SatLevel: {
        qint64 lineSum = 0;
        int entries = 0;
        int withSignal = 0;
        int good = 0;
        const size_t kept = FChannels ? FChannels->size() : 0;
        auto level = [&](int value) {
            ++entries;
            lineSum += value;
            withSignal += value > 0;
            good += value >= 4;
            if (FChannels)
                FChannels->push_back(value);
        };
        if (!readPlainList(line.mid(12, 99), level)) {
            lineSum = entries = withSignal = good = 0;
            if (FChannels)
                FChannels->resize(kept);
            forEachEntry([&](TText<Char> item) { level(readInt(item).value_or(0)); });
        }
        TLineRecord r{TLineRecord::SatLevel};
        r.a = entryCount(entries);
        r.b = withSignal;
        r.c = good;
        r.d = entries > 0 ? double(lineSum) / entries : 0.0;
        records.push_back(r);
        break;
    }
    case LineKind::FixMode: {
        const TFixModeWords words = fixModeWords(line, FReadableAfter);
        // The record's values are those of the vocabulary's, in the same order.
        const quint8 fix = quint8(ReceiverLines::fixType(words));
        const quint8 mode = quint8(ReceiverLines::lockMode(words));
        TLineRecord r{TLineRecord::FixMode};
        r.flags = quint8(fix | mode << 2);
        records.push_back(r);
        break;
    }
    default:
        break;
    }
    if (records.size() > recordsBefore)
        records.back().line = lineIndex;
}

template void TLineParser::addLine(const char16_t *, qsizetype, std::vector<TLineRecord> &);
template void TLineParser::addLine(const uchar *, qsizetype, std::vector<TLineRecord> &);

namespace {
// The first CR or LF in p[i, n), n when none; the ReadableAfter bytes after n may be read.
inline qsizetype nextLineEnd(const uchar *p, qsizetype i, qsizetype n) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i < n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf))))
            return std::min(n, i + qCountTrailingZeroBits(quint32(found)));
    }
    return n;
#else
    while (i < n && p[i] != '\r' && p[i] != '\n')
        ++i;
    return i;
#endif
}
// The records of a chunk go to memory that the core folding them read last: asked for
// with intent to write ahead of the stores, they do not each wait for it in turn (a third
// of the parsing time on three cores). A hint only: it never faults, and processors without
// it take it as no operation.
inline void prefetchForWriting(quintptr p) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    __asm__ volatile("prefetchw (%0)" ::"r"(p));
#else
    Q_UNUSED(p);
#endif
}
} // namespace

// One loop over a chunk's lines with the parsing inlined: a line found, its record made,
// and on to the next, with no call or line object between them.
TESSMOOR_FLATTEN qsizetype TLineParser::addLinesInPlace(const uchar *text, qsizetype from, qsizetype size,
                                                        qsizetype beginsBefore, qsizetype longest,
                                                        std::vector<TLineRecord> &records) {
    qsizetype at = from;
    while (at < beginsBefore) {
        const qsizetype end = nextLineEnd(text, at, size - 1);
        if (end >= size - 1 || end - at > longest)
            break;
        // A record a line at most: this many lines ahead, the memory is asked for.
        prefetchForWriting(quintptr(records.data() + records.size()) + 48 * sizeof(TLineRecord));
        addLine(text + at, end - at, records);
        at = end + (text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return at;
}

} // namespace Tessmoor
