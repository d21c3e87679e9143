#include "LineRecords.h"

#include "DayCount.h"
#include "ReceiverLines.h"

#include <algorithm>
#include <optional>

namespace Tessmoor {

namespace {

using ReceiverLines::LineKind;

// A whole number as a field or list entry may hold it: leading spaces, an optional sign,
// decimal digits and nothing else, within 32 bits.
inline std::optional<int> readInt(QStringView s) {
    const QChar *p = s.data();
    const qsizetype n = s.size();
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
        const unsigned digit = unsigned(p[i].unicode()) - u'0';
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

// The year of a time line: the integer written as "20" followed by its two columns.
inline std::optional<int> readYear(QStringView yy) {
    int year = 20;
    for (QChar c : yy) {
        const unsigned digit = unsigned(c.unicode()) - u'0';
        if (digit > 9)
            return std::nullopt;
        year = year * 10 + int(digit);
    }
    return year;
}

// A two-character field compared as text, exactly.
inline bool isText(QStringView field, char16_t first, char16_t second) {
    return field.size() == 2 && field[0] == first && field[1] == second;
}

// Whether the text occurs anywhere in the line, case included.
inline bool contains(QStringView line, QStringView text) {
    return std::search(line.begin(), line.end(), text.begin(), text.end()) != line.end();
}

// A satellite list holds at most 99 characters, so far fewer entries than 16 bits count.
inline qint16 entryCount(int entries) {
    return static_cast<qint16>(std::min(entries, 32767));
}

} // namespace

void TLineParser::timeLine(QStringView line, std::vector<TLineRecord> &records) {
    const ReceiverLines::TimeFields f = ReceiverLines::timeFields(line);
    const std::optional<int> hour = readInt(f.hour);
    const std::optional<int> minute = readInt(f.minute);
    const std::optional<int> second = readInt(f.second);
    if (!hour || !minute || !second || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 ||
        *second < 0 || *second > 59)
        return; // a time that does not read changes nothing
    TLineRecord r{TLineRecord::Time};
    r.b = *hour * 3600 + *minute * 60 + *second;
    r.d = DayCount::fromTime(*hour, *minute, *second);

    const std::optional<int> day = readInt(f.day);
    const std::optional<int> month = readInt(f.month);
    const std::optional<int> year = readYear(f.year);
    bool dateValid = day && month && year;
    // The date changes once a day; its day count is worked out again only then.
    if (dateValid && (*day != FDateCache.day || *month != FDateCache.month || *year != FDateCache.year)) {
        dateValid = QDate::isValid(*year, *month, *day);
        if (dateValid)
            FDateCache = {*day, *month, *year, int(DayCount::fromDate(QDate(*year, *month, *day)))};
    }
    if (dateValid) {
        r.flags |= TLineRecord::DateValid;
        r.c = FDateCache.dayNumber;
        r.d += double(FDateCache.dayNumber);
        // The hour 00 after midnight still belongs to the day the log began on.
        if (!isText(f.hour, u'0', u'0') && !isText(f.minute, u'0', u'0'))
            r.flags |= TLineRecord::LastDayQualifies;
        if (isText(f.second, u'0', u'0'))
            r.flags |= TLineRecord::Second00;
        else if (isText(f.second, u'0', u'1'))
            r.flags |= TLineRecord::Second01;
    }
    records.push_back(r);
}

void TLineParser::addLine(QStringView line, std::vector<TLineRecord> &records) {
    const LineKind kind = ReceiverLines::analysisLineKind(line);
    switch (kind) {
    case LineKind::Time:
        timeLine(line, records);
        break;
    case LineKind::PdopSats:
    case LineKind::Pdop: {
        TLineRecord r{kind == LineKind::Pdop ? TLineRecord::Pdop : TLineRecord::PdopSats};
        // Two columns hold at most "99" or "-9".
        r.a = static_cast<qint16>(readInt(line.mid(12, 2)).value_or(11));
        records.push_back(r);
        break;
    }
    case LineKind::SatPrn: {
        int entries = 0;
        int inUse = 0;
        ReceiverLines::forEachCommaItem(line.mid(12, 99), [&](QStringView item) {
            ++entries;
            if (readInt(item).value_or(0) > 0)
                ++inUse;
        });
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
        ReceiverLines::forEachCommaItem(line.mid(12, 99), [&](QStringView item) {
            const int level = readInt(item).value_or(0);
            ++entries;
            lineSum += level;
            if (level > 0)
                ++withSignal;
            if (level >= 4)
                ++good;
        });
        TLineRecord r{TLineRecord::SatLevel};
        r.a = entryCount(entries);
        r.b = withSignal;
        r.c = good;
        r.d = entries > 0 ? double(lineSum) / entries : 0.0;
        records.push_back(r);
        break;
    }
    case LineKind::FixMode: {
        const quint8 fix = contains(line, u"3D")   ? TLineRecord::Fix3D
                           : contains(line, u"2D") ? TLineRecord::Fix2D
                                                   : TLineRecord::NoFix;
        const quint8 mode = contains(line, u"Fine") || contains(line, u"Control") ? TLineRecord::FineOrControl
                            : contains(line, u"Coarse")                           ? TLineRecord::Coarse
                                                                                  : TLineRecord::Inactive;
        TLineRecord r{TLineRecord::FixMode};
        r.flags = quint8(fix | mode << 2);
        records.push_back(r);
        break;
    }
    default:
        break;
    }
}

} // namespace Tessmoor
