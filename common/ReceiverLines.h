#pragma once
// The vocabulary of the receiver's status lines: labels, how each program recognises
// them, the comma-list split and the time line's fixed columns.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace ReceiverLines {

// The eleven-character labels, columns 1-11 of each kind.
inline constexpr QStringView LabelTime = u"UTC Time  :";
inline constexpr QStringView LabelPosition = u"Position  :";
inline constexpr QStringView LabelPdop = u"PDOP      :";
inline constexpr QStringView LabelPdopSats = u"PDOP; sats:";
inline constexpr QStringView LabelSatPrn = u"Sat PRN   :";
inline constexpr QStringView LabelSatLevel = u"Sat level :";
inline constexpr QStringView LabelFixMode = u"Fix, Mode :";
inline constexpr QStringView LabelAvgPosn = u"Avg. Posn.:";

// The text whose presence marks a minute: a time line at second 00.
inline constexpr QStringView MinuteMark = u":00 ";

enum class LineKind { None, Time, Position, Pdop, PdopSats, SatPrn, SatLevel, FixMode, AvgPosn };

// The monitor's rule: the 11-character labels, the PDOP-and-satellites line by the ten
// characters "PDOP; sats" without the colon. Exact, case included.
LineKind monitorLineKind(QStringView line);

// The analysis program's rule: label plus the blank of column 12 (12 characters),
// the fix-and-mode line by the nine characters "Fix, Mode". Never Position or AvgPosn.
inline constexpr qsizetype FixModeKeyLength = 9;
// `Char` is any type whose values are the text's character codes: UTF-16 units, or the
// bytes of Latin-1 text (unsigned), which a load reads without decoding them.
template <class Char> LineKind analysisLineKind(const Char *line, qsizetype size);
inline LineKind analysisLineKind(QStringView line) {
    return analysisLineKind(line.utf16(), line.size());
}

// Blanks of the comma-list rule: character codes 1 to 32.
constexpr bool isBlank(char32_t code) {
    return code >= 1 && code <= 32;
}
constexpr bool isBlank(QChar c) {
    return isBlank(char32_t(c.unicode()));
}

// Calls f(QStringView item) for each item of a comma list, by the one split rule of the
// system: blanks (codes 1-32) and commas separate, a NUL ends the text, double-quoted
// items may hold doubled quotes, and a comma at the very end adds an empty item.
// The view of an unquoted item points into `text`; a quoted item's view lives only
// for the call.
template <class F> void forEachCommaItem(QStringView text, F &&f);
// The same on characters of any type as analysisLineKind takes them: f(const Char *item,
// qsizetype size).
template <class Char, class F> void forEachCommaItem(const Char *text, qsizetype size, F &&f);

QStringList splitCommaList(QStringView text);

// The fields of a time line as two-character texts at their fixed columns (1-based:
// hour 13-14, minute 16-17, second 19-20, day 22-23, month 25-26, year 28-29).
// Missing columns give shorter (possibly empty) texts.
struct TimeFields {
    QStringView hour, minute, second, day, month, year;
};
// Those first columns, in the same order.
inline constexpr qsizetype TimeFieldColumns[6] = {13, 16, 19, 22, 25, 28};
TimeFields timeFields(QStringView line);

// Whether a time line holds all six fields as two decimal digits at their columns.
bool hasTimeLayout(QStringView line);

// The time line with its time and date (columns 13-29) set to `utc`, to the second: the
// colons of columns 15 and 18 and the blank of column 21 as the layout has them, the
// separators of columns 24 and 27 and everything after column 29 kept as they were.
// A line too short to hold the fields is returned unchanged.
QString stampTime(QStringView line, const QDateTime &utc);

// --- implementation of the templates ---
namespace Detail {
// The first N characters of a label, blanks after its end, as single bytes (labels are
// ASCII), so that comparing a line of bytes with them is a comparison of whole words.
template <qsizetype N> struct TLabelStart {
    char bytes[N] = {};
    constexpr explicit TLabelStart(QStringView label) {
        for (qsizetype i = 0; i < N; ++i)
            bytes[i] = i < label.size() ? char(label[i].unicode()) : ' ';
    }
};

// Exact comparison of a line's start, inline: the analysis tests every line of a day.
template <qsizetype N, class Char>
inline bool startsWith(const Char *line, qsizetype size, const TLabelStart<N> &start) {
    if (size < N)
        return false;
    if constexpr (sizeof(Char) == 1) {
        return std::memcmp(line, start.bytes, N) == 0;
    } else {
        for (qsizetype i = 0; i < N; ++i)
            if (line[i] != uchar(start.bytes[i]))
                return false;
        return true;
    }
}

// The analysis reads a label with the blank of column 12, the fix-and-mode line by its
// first nine characters (FixModeKeyLength).
inline constexpr TLabelStart<12> TimeStart{LabelTime}, PdopStart{LabelPdop}, PdopSatsStart{LabelPdopSats},
    SatPrnStart{LabelSatPrn}, SatLevelStart{LabelSatLevel};
inline constexpr TLabelStart<FixModeKeyLength> FixModeStart{LabelFixMode};
} // namespace Detail

template <class Char> LineKind analysisLineKind(const Char *line, qsizetype size) {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");
    using namespace Detail;
    // Each label's first letter picks the labels worth comparing; the result is the same
    // as testing them all in turn.
    if (size == 0)
        return LineKind::None;
    switch (line[0]) {
    case u'U':
        return startsWith(line, size, TimeStart) ? LineKind::Time : LineKind::None;
    case u'P':
        if (startsWith(line, size, PdopStart))
            return LineKind::Pdop;
        return startsWith(line, size, PdopSatsStart) ? LineKind::PdopSats : LineKind::None;
    case u'S':
        if (startsWith(line, size, SatPrnStart))
            return LineKind::SatPrn;
        return startsWith(line, size, SatLevelStart) ? LineKind::SatLevel : LineKind::None;
    case u'F':
        return startsWith(line, size, FixModeStart) ? LineKind::FixMode : LineKind::None;
    default:
        return LineKind::None;
    }
}

template <class Char, class F> void forEachCommaItem(const Char *text, qsizetype size, F &&f) {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");
    const Char *end = text + size;
    if constexpr (sizeof(Char) == 1) {
        if (const void *nul = size > 0 ? std::memchr(text, 0, size_t(size)) : nullptr)
            end = static_cast<const Char *>(nul);
    } else {
        end = std::find(text, end, Char(0));
    }
    // Pointers rather than indexes into captured state: every list line of a day comes here.
    const Char *p = text;
    auto skipBlanks = [end](const Char *q) {
        while (q < end && isBlank(char32_t(*q)))
            ++q;
        return q;
    };
    p = skipBlanks(p);
    while (p < end) {
        if (*p == u'"') {
            std::basic_string<Char> item;
            ++p;
            while (p < end) {
                if (*p == u'"') {
                    if (p + 1 < end && p[1] == u'"') {
                        item += Char(u'"');
                        p += 2;
                        continue;
                    }
                    ++p; // closing quote
                    break;
                }
                item += *p++;
            }
            f(item.empty() ? nullptr : item.data(), qsizetype(item.size()));
        } else {
            const Char *start = p;
            while (p < end && *p != u',' && !isBlank(char32_t(*p)))
                ++p;
            f(start, qsizetype(p - start));
        }
        p = skipBlanks(p);
        if (p < end && *p == u',') {
            if (p == end - 1)
                f(static_cast<const Char *>(nullptr), qsizetype(0));
            p = skipBlanks(p + 1);
        }
    }
}

template <class F> void forEachCommaItem(QStringView text, F &&f) {
    forEachCommaItem(text.utf16(), text.size(), [&](const char16_t *item, qsizetype size) {
        f(QStringView(item, size)); // null for a trailing comma's or an empty quoted item
    });
}

} // namespace ReceiverLines
