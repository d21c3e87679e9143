#include "ReceiverLines.h"

namespace ReceiverLines {

LineKind monitorLineKind(QStringView line) {
    if (line.startsWith(LabelTime))
        return LineKind::Time;
    if (line.startsWith(LabelPosition))
        return LineKind::Position;
    if (line.startsWith(LabelPdop))
        return LineKind::Pdop;
    if (line.startsWith(LabelPdopSats.first(10)))
        return LineKind::PdopSats;
    if (line.startsWith(LabelSatPrn))
        return LineKind::SatPrn;
    if (line.startsWith(LabelSatLevel))
        return LineKind::SatLevel;
    if (line.startsWith(LabelFixMode))
        return LineKind::FixMode;
    if (line.startsWith(LabelAvgPosn))
        return LineKind::AvgPosn;
    return LineKind::None;
}

namespace {
// Exact comparison of a line's start, inline: the analysis tests every line of a day.
bool startsWithText(QStringView line, QStringView label) {
    if (line.size() < label.size())
        return false;
    for (qsizetype i = 0; i < label.size(); ++i)
        if (line[i] != label[i])
            return false;
    return true;
}
} // namespace

LineKind analysisLineKind(QStringView line) {
    auto withBlank = [line](QStringView label) {
        return line.size() >= 12 && line[11] == u' ' && startsWithText(line, label);
    };
    // Each label's first letter picks the labels worth comparing; the result is the same
    // as testing them all in turn.
    if (line.isEmpty())
        return LineKind::None;
    switch (line.front().unicode()) {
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
        return startsWithText(line, LabelFixMode.first(9)) ? LineKind::FixMode : LineKind::None;
    default:
        return LineKind::None;
    }
}

QStringList splitCommaList(QStringView text) {
    QStringList items;
    forEachCommaItem(text, [&](QStringView item) { items.append(item.toString()); });
    return items;
}

TimeFields timeFields(QStringView line) {
    auto cols = [line](qsizetype firstColumn) { return line.mid(firstColumn - 1, 2); };
    return {cols(13), cols(16), cols(19), cols(22), cols(25), cols(28)};
}

bool hasTimeLayout(QStringView line) {
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const TimeFields f = timeFields(line);
    for (QStringView field : {f.hour, f.minute, f.second, f.day, f.month, f.year})
        if (field.size() != 2 || !digit(field[0]) || !digit(field[1]))
            return false;
    return true;
}

QString stampTime(QStringView line, const QDateTime &utc) {
    constexpr qsizetype LastColumn = 29;
    QString stamped = line.toString();
    if (line.size() < LastColumn)
        return stamped;
    const QDateTime t = utc.toUTC();
    auto put = [&stamped](qsizetype firstColumn, int value) {
        stamped[firstColumn - 1] = QChar(u'0' + value / 10 % 10);
        stamped[firstColumn] = QChar(u'0' + value % 10);
    };
    put(13, t.time().hour());
    stamped[14] = u':';
    put(16, t.time().minute());
    stamped[17] = u':';
    put(19, t.time().second());
    stamped[20] = u' ';
    put(22, t.date().day());
    put(25, t.date().month());
    put(28, t.date().year() % 100);
    return stamped;
}

} // namespace ReceiverLines
