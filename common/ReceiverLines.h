#pragma once
// The vocabulary of the receiver's status lines: labels, how each program recognises
// them, the comma-list split and the time line's fixed columns.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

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
LineKind analysisLineKind(QStringView line);

// Blanks of the comma-list rule: character codes 1 to 32.
constexpr bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// Calls f(QStringView item) for each item of a comma list, by the one split rule of the
// system: blanks (codes 1-32) and commas separate, a NUL ends the text, double-quoted
// items may hold doubled quotes, and a comma at the very end adds an empty item.
// The view of an unquoted item points into `text`; a quoted item's view lives only
// for the call.
template <class F> void forEachCommaItem(QStringView text, F &&f);

QStringList splitCommaList(QStringView text);

// The fields of a time line as two-character texts at their fixed columns (1-based:
// hour 13-14, minute 16-17, second 19-20, day 22-23, month 25-26, year 28-29).
// Missing columns give shorter (possibly empty) texts.
struct TimeFields {
    QStringView hour, minute, second, day, month, year;
};
TimeFields timeFields(QStringView line);

// Whether a time line holds all six fields as two decimal digits at their columns.
bool hasTimeLayout(QStringView line);

// The time line with its time and date (columns 13-29) set to `utc`, to the second: the
// colons of columns 15 and 18 and the blank of column 21 as the layout has them, the
// separators of columns 24 and 27 and everything after column 29 kept as they were.
// A line too short to hold the fields is returned unchanged.
QString stampTime(QStringView line, const QDateTime &utc);

// --- implementation of the template ---
template <class F> void forEachCommaItem(QStringView text, F &&f) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text = text.first(nul);
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        if (text[i] == u'"') {
            QString item;
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i; // closing quote
                    break;
                }
                item += text[i++];
            }
            f(QStringView(item));
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u',' && !isBlank(text[i]))
                ++i;
            f(text.mid(start, i - start));
        }
        skipBlanks();
        if (i < n && text[i] == u',') {
            if (i == n - 1)
                f(QStringView());
            ++i;
            skipBlanks();
        }
    }
}

} // namespace ReceiverLines
