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
#include <string_view>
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

// A whole number as a field, a list entry or a PDOP value is read: leading blanks, an
// optional sign, decimal digits and nothing else, within 32 bits. Characters as
// analysisLineKind takes them.
template <class Char> std::optional<int> readWholeNumber(const Char *text, qsizetype size);
inline std::optional<int> readWholeNumber(QStringView text) {
    return readWholeNumber(text.utf16(), text.size());
}

// The PDOP value of a PDOP line of either form: columns 13-14 (no further) read as a whole
// number; none when they do not form one. Each program then takes the values it shows.
inline constexpr qsizetype PdopColumn = 13;
template <class Char> std::optional<int> pdopValue(const Char *line, qsizetype size) {
    if (size < PdopColumn)
        return std::nullopt;
    return readWholeNumber(line + PdopColumn - 1, std::min<qsizetype>(2, size - PdopColumn + 1));
}
inline std::optional<int> pdopValue(QStringView line) {
    return pdopValue(line.utf16(), line.size());
}

// The words of a fix-and-mode line, each looked for anywhere in it, case included.
inline constexpr std::u16string_view WordFix3D = u"3D";
inline constexpr std::u16string_view WordFix2D = u"2D";
inline constexpr std::u16string_view WordCoarse = u"Coarse";
inline constexpr std::u16string_view WordFine = u"Fine";
inline constexpr std::u16string_view WordControl = u"Control";

// Which of the words a fix-and-mode line holds.
struct TFixModeWords {
    bool fix3D = false, fix2D = false, fine = false, control = false, coarse = false;
};
TFixModeWords fixModeWords(QStringView line);

// The fix qualities every reader of a fix-and-mode line goes by: the fix is 3D with "3D",
// else 2D with "2D", else none; the lock mode is fine with "Fine" or "Control" (the control
// mode's own), else coarse with "Coarse", else inactive.
enum class FixType { NoFix, Fix2D, Fix3D };
enum class LockMode { Inactive, Coarse, FineOrControl };
constexpr FixType fixType(const TFixModeWords &w) {
    return w.fix3D ? FixType::Fix3D : w.fix2D ? FixType::Fix2D : FixType::NoFix;
}
constexpr LockMode lockMode(const TFixModeWords &w) {
    return w.fine || w.control ? LockMode::FineOrControl : w.coarse ? LockMode::Coarse : LockMode::Inactive;
}
inline bool holds3DFix(QStringView fixModeLine) {
    return fixType(fixModeWords(fixModeLine)) == FixType::Fix3D;
}
inline bool holdsFineLock(QStringView fixModeLine) {
    return lockMode(fixModeWords(fixModeLine)) == LockMode::FineOrControl;
}

// The events of those qualities, named alike by the monitor (as they happen) and the
// analysis (over a load): the loss of each, and in the monitor its end, once it has
// lasted QualityLossSeconds.
inline constexpr QStringView EventNo3D = u"no-3d";
inline constexpr QStringView Event3D = u"3d";
inline constexpr QStringView EventNotFine = u"not-fine";
inline constexpr QStringView EventFine = u"fine";
inline constexpr int QualityLossSeconds = 60;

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

template <class Char> std::optional<int> readWholeNumber(const Char *p, qsizetype n) {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");
    // Most fields are one or two digits: read at once, with the same result as below.
    if (n == 2 && unsigned(p[0]) - u'0' <= 9 && unsigned(p[1]) - u'0' <= 9)
        return int(unsigned(p[0]) - u'0') * 10 + int(unsigned(p[1]) - u'0');
    if (n == 1 && unsigned(p[0]) - u'0' <= 9)
        return int(unsigned(p[0]) - u'0');
    qsizetype i = 0;
    while (i < n && p[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (p[i] == u'+' || p[i] == u'-')) {
        negative = p[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const unsigned digit = unsigned(p[i]) - u'0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

template <class F> void forEachCommaItem(QStringView text, F &&f) {
    forEachCommaItem(text.utf16(), text.size(), [&](const char16_t *item, qsizetype size) {
        f(QStringView(item, size)); // null for a trailing comma's or an empty quoted item
    });
}

} // namespace ReceiverLines
