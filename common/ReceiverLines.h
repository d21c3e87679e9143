#pragma once
// The vocabulary of the receiver's status lines: labels, how each program recognises
// them, the comma-list split and the time line's fixed columns.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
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
// `Char` is any type whose values are the text's character codes: UTF-16 units, or the
// bytes of Latin-1 text (unsigned), which a load reads without decoding them.
template <class Char> LineKind analysisLineKind(const Char *line, qsizetype size);
inline LineKind analysisLineKind(QStringView line) {
    return analysisLineKind(line.utf16(), line.size());
}

// Blanks of the comma-list rule: character codes 1 to 32.
constexpr bool isBlank(char32_t code) { return code >= 1 && code <= 32; }
constexpr bool isBlank(QChar c) { return isBlank(char32_t(c.unicode())); }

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
// Exact comparison of a line's start, inline: the analysis tests every line of a day.
template <class Char> constexpr bool startsWith(const Char *line, qsizetype size, QStringView label) {
    if (size < label.size())
        return false;
    for (qsizetype i = 0; i < label.size(); ++i)
        if (char16_t(line[i]) != label[i].unicode())
            return false;
    return true;
}
} // namespace Detail

template <class Char> LineKind analysisLineKind(const Char *line, qsizetype size) {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");
    auto withBlank = [&](QStringView label) {
        return size >= 12 && line[11] == u' ' && Detail::startsWith(line, size, label);
    };
    // Each label's first letter picks the labels worth comparing; the result is the same
    // as testing them all in turn.
    if (size == 0)
        return LineKind::None;
    switch (line[0]) {
    case u'U':
        return withBlank(LabelTime) ? LineKind::Time : LineKind::None;
    case u'P':
        if (withBlank(LabelPdop))
            return LineKind::Pdop;
        return withBlank(LabelPdopSats) ? LineKind::PdopSats : LineKind::None;
    case u'S':
        if (withBlank(LabelSatPrn))
            return LineKind::SatPrn;
        return withBlank(LabelSatLevel) ? LineKind::SatLevel : LineKind::None;
    case u'F':
        return Detail::startsWith(line, size, LabelFixMode.first(9)) ? LineKind::FixMode : LineKind::None;
    default:
        return LineKind::None;
    }
}

template <class Char, class F> void forEachCommaItem(const Char *text, qsizetype size, F &&f) {
    static_assert(std::is_unsigned_v<Char>, "character codes, not signed bytes");
    const qsizetype n = std::find(text, text + size, Char(0)) - text;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(char32_t(text[i])))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        if (text[i] == u'"') {
            std::basic_string<Char> item;
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += Char(u'"');
                        i += 2;
                        continue;
                    }
                    ++i; // closing quote
                    break;
                }
                item += text[i++];
            }
            f(item.empty() ? nullptr : item.data(), qsizetype(item.size()));
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u',' && !isBlank(char32_t(text[i])))
                ++i;
            f(text + start, i - start);
        }
        skipBlanks();
        if (i < n && text[i] == u',') {
            if (i == n - 1)
                f(static_cast<const Char *>(nullptr), qsizetype(0));
            ++i;
            skipBlanks();
        }
    }
}

template <class F> void forEachCommaItem(QStringView text, F &&f) {
    forEachCommaItem(text.utf16(), text.size(), [&](const char16_t *item, qsizetype size) {
        f(QStringView(item, size)); // null for a trailing comma's or an empty quoted item
    });
}

} // namespace ReceiverLines
