/*
 * Recognises the receiver's status lines and reads or rewrites their fixed columns. timeFields()
 * cuts the fields that hasTimeLayout() checks, and stampTime() writes the same columns; the comma
 * list goes through the header's template.
 */
#include "ReceiverLines.h"

namespace ReceiverLines {

LineKind monitorLineKind(QStringView line) {
    if (line.startsWith(LabelTime))
        return LineKind::Time;
    if (line.startsWith(LabelPosition))
        return LineKind::Position;
    if (line.startsWith(LabelPdop))
        return LineKind::Pdop;
    // The first ten characters leave out the colon; the plain PDOP label differs from them at its
    // fifth character, so the order of the two tests does not matter.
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

QStringList splitCommaList(QStringView text) {
    QStringList items;
    forEachCommaItem(text, [&](QStringView item) { items.append(item.toString()); });
    return items;
}

TFixModeWords fixModeWords(QStringView line) {
    // The values must follow the member order of TFixModeWords, where fine and control come before
    // coarse.
    return {line.contains(WordFix3D), line.contains(WordFix2D), line.contains(WordFine),
            line.contains(WordControl), line.contains(WordCoarse)};
}

TimeFields timeFields(QStringView line) {
    // Columns count from 1, hence the -1; mid() cuts off at the line's end, so a short line gives
    // shorter texts.
    auto field = [line](int i) { return line.mid(TimeFieldColumns[i] - 1, 2); };
    return {field(0), field(1), field(2), field(3), field(4), field(5)};
}

bool hasTimeLayout(QStringView line) {
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const TimeFields f = timeFields(line);
    // Only digits are checked, not ranges: an hour of "99" passes.
    for (QStringView field : {f.hour, f.minute, f.second, f.day, f.month, f.year})
        if (field.size() != 2 || !digit(field[0]) || !digit(field[1]))
            return false;
    return true;
}

QString stampTime(QStringView line, const QDateTime &utc) {
    constexpr qsizetype LastColumn = 29;
    QString stamped = line.toString();
    // Must come before the writes below, which index up to column 29.
    if (line.size() < LastColumn)
        return stamped;
    const QDateTime t = utc.toUTC();
    // Writes two digits with a leading zero: put(13, 7) sets indexes 12 and 13 to "07".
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
