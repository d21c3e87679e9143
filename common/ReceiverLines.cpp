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

LineKind analysisLineKind(QStringView line) {
    auto withBlank = [line](QStringView label) {
        return line.size() >= 12 && line.startsWith(label) && line[11] == u' ';
    };
    if (withBlank(LabelTime))
        return LineKind::Time;
    if (withBlank(LabelPdop))
        return LineKind::Pdop;
    if (withBlank(LabelPdopSats))
        return LineKind::PdopSats;
    if (withBlank(LabelSatPrn))
        return LineKind::SatPrn;
    if (withBlank(LabelSatLevel))
        return LineKind::SatLevel;
    if (line.startsWith(LabelFixMode.first(9)))
        return LineKind::FixMode;
    return LineKind::None;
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

} // namespace ReceiverLines
