// The line kind: the analysis's quick rule (by first letter) gives what testing every label
// in turn gives, on bytes and on UTF-16 alike, and never more than the monitor's rule allows.
#include "FuzzCheck.h"
#include "ReceiverLines.h"

#include <QString>

using namespace ReceiverLines;

namespace {
// Every label in turn, each with the blank of column 12, "Fix, Mode" by its nine characters.
LineKind everyLabel(QStringView line) {
    const auto with = [&](QStringView label) { return line.startsWith(label.toString() + u' '); };
    if (with(LabelTime))
        return LineKind::Time;
    if (with(LabelPdop))
        return LineKind::Pdop;
    if (with(LabelPdopSats))
        return LineKind::PdopSats;
    if (with(LabelSatPrn))
        return LineKind::SatPrn;
    if (with(LabelSatLevel))
        return LineKind::SatLevel;
    if (line.startsWith(LabelFixMode.first(FixModeKeyLength)))
        return LineKind::FixMode;
    return LineKind::None;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const LineKind fromBytes = analysisLineKind(bytes, qsizetype(size));
    const LineKind fromText = analysisLineKind(QStringView(text));
    FUZZ_CHECK(fromBytes == fromText);
    FUZZ_CHECK(fromText == everyLabel(text));
    FUZZ_CHECK(fromText != LineKind::Position && fromText != LineKind::AvgPosn);
    // The analysis's labels are the monitor's plus a blank, so what it takes the monitor takes.
    const LineKind monitor = monitorLineKind(text);
    if (fromText != LineKind::None && fromText != LineKind::FixMode)
        FUZZ_CHECK(monitor == fromText);
    if (monitor == LineKind::FixMode)
        FUZZ_CHECK(fromText == LineKind::FixMode);
    return 0;
}
