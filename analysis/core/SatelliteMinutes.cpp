/*
 * Turns parsed log records into one row per satellite and minute, and writes such rows as CSV. The
 * analyser keeps the latest PRN list, adds each level line to per-PRN slots, and empties the slots
 * into rows when a counted time line closes a minute. Records must therefore come in reading
 * order, with their list entries taken through one pointer that moves along from record to record.
 * Rows go either into the result, which finish() puts in order if time went back, or to a
 * TSatelliteRowRuns; one CSV writer serves both.
 */
#include "SatelliteMinutes.h"

#include "ChunkPipeline.h"
#include "CountedTimeLines.h"
#include "CsvBlocks.h"
#include "EventList.h"
#include "LogFiles.h"
#include "SatelliteRowRuns.h"
#include "StableOrder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Tessmoor {

namespace {
// levelMeanText's characters at `to`; returns their end.
char *writeLevelMean(char *to, qint64 sum, qint64 lines) {
    // Also keeps the divisions below from a zero divisor. No terminator is written: callers take
    // the length from the returned end.
    if (lines <= 0) {
        std::memcpy(to, "0.00", 4);
        return to + 4;
    }
    // |sum| / lines in hundredths, the half rounded up, then the sign put back.
    const quint64 magnitude = sum < 0 ? 0 - quint64(sum) : quint64(sum);
    const quint64 n = quint64(lines);
    const quint64 whole = magnitude / n;
    const quint64 rest = magnitude % n; // below n, so rest * 200 cannot overflow for any count of lines
    // Adding n before dividing by 2n rounds a half up: sum 1 over 8 lines has whole 0 and rest 1,
    // so (200 + 8) / 16 = 13 and the text is "0.13", not "0.12".
    const quint64 hundredths = whole * 100 + (rest * 200 + n) / (2 * n);
    // The sign depends on the rounded value, so that -1 over 1000 lines gives "0.00" and not
    // "-0.00".
    if (sum < 0 && hundredths > 0)
        *to++ = '-';
    to = std::to_chars(to, to + 24, hundredths / 100).ptr;
    *to++ = '.';
    *to++ = char('0' + hundredths % 100 / 10);
    *to++ = char('0' + hundredths % 10);
    return to;
}

void appendNumber(QByteArray &to, qint64 value) {
    char digits[24];
    to.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}
} // namespace

QString levelMeanText(qint64 sum, qint64 lines) {
    char text[48];
    return QString::fromLatin1(text, writeLevelMean(text, sum, lines) - text);
}

namespace {
// The CSV of the rows that `forEach` hands on, in its order.
void writeRows(const std::function<void(const std::function<void(const TSatelliteRow &)> &)> &forEach,
               QIODevice &out) {
    TCsvBlocks csv(out);
    QByteArray &text = csv.text();
    text += "time,prn,lines,tracked,good,level_mean,level_max\n";
    TSecondsText times;
    forEach([&](const TSatelliteRow &r) {
        times.append(text, r.time);
        text += ',';
        appendNumber(text, r.prn);
        text += ',';
        appendNumber(text, r.lines);
        text += ',';
        appendNumber(text, r.tracked);
        text += ',';
        appendNumber(text, r.good);
        text += ',';
        char mean[48];
        // Made from the exact sum and count rather than from levelMean(), whose double could fall
        // on the other side of a half.
        text.append(mean, writeLevelMean(mean, r.levelSum, r.lines) - mean);
        text += ',';
        appendNumber(text, r.levelMax);
        text += '\n';
        csv.rowDone();
    });
    csv.flush();
}
} // namespace

void writeSatellitesCsv(const QList<TSatelliteRow> &rows, QIODevice &out) {
    writeRows(
        [&](const std::function<void(const TSatelliteRow &)> &f) {
            for (const TSatelliteRow &r : rows)
                f(r);
        },
        out);
}

void writeSatellitesCsv(TSatelliteRowRuns &rows, QIODevice &out) {
    writeRows([&](const std::function<void(const TSatelliteRow &)> &f) { rows.forEachInOrder(f); }, out);
}

QByteArray satellitesCsv(const QList<TSatelliteRow> &rows) {
    return csvText([&](QIODevice &out) { writeSatellitesCsv(rows, out); });
}

TSatelliteAnalyser::TSatelliteAnalyser() {
    // -1 marks a PRN without a slot; 0 would be a valid slot index.
    FSmall.fill(-1);
}

void TSatelliteAnalyser::add(const TLineRecord &r, const qint32 *&channels) {
    switch (r.kind) {
    case TLineRecord::Time:
    case TLineRecord::BadTime:
        timeLine(r);
        break;
    case TLineRecord::SatPrn:
        // The latest list stands for every level line after it, across minutes and files.
        FPrns.assign(channels, channels + r.a);
        FHavePrns = true;
        channels += r.a;
        break;
    case TLineRecord::SatLevel:
        if (FHavePrns)
            levelLine(channels, r.a);
        // Moves on even when no PRN list has come yet and the levels are dropped, or the next
        // record would read this one's entries.
        channels += r.a;
        break;
    default:
        break;
    }
}

void TSatelliteAnalyser::addPiece(const std::vector<TLineRecord> &records,
                                  const std::vector<qint32> &channels) {
    // One pointer runs through the whole piece, so both vectors must come from the same piece, in
    // the same order.
    const qint32 *next = channels.data();
    for (const TLineRecord &r : records)
        add(r, next);
}

void TSatelliteAnalyser::fold(const QString &path, const TParsedPiece &piece) {
    FResult.lineCount += piece.lineCount;
    FWarnings.fold(path, piece);
    addPiece(piece.records, piece.channels);
}

// The minute's points come by the six series' rule, from the time lines that count: a
// time line that does not is as good as missing, and its minute joins the next one.
void TSatelliteAnalyser::timeLine(const TLineRecord &r) {
    // The track gets every time line, bad ones too; the minute rule is asked only about those that
    // count.
    FTrack.timeLine(r);
    if (isCountedTimeLine(r) && FMinuteRule.closes(r))
        closeMinute(countedSeconds(r));
}

// Finds or makes the PRN's slot for the open minute. The PRN must not be negative, as it indexes
// FSmall directly; levelLine() skips those of 0 and below. The reference holds only until the next
// new slot, which may move the vector.
TSatelliteAnalyser::TSlot &TSatelliteAnalyser::slot(qint32 prn) {
    int *index = nullptr;
    if (prn < qint32(FSmall.size())) {
        index = &FSmall[size_t(prn)];
    } else {
        index = &FLarge.try_emplace(prn, -1).first->second;
    }
    if (*index < 0) {
        *index = int(FSlots.size());
        FSlots.push_back(TSlot{prn});
    }
    return FSlots[size_t(*index)];
}

void TSatelliteAnalyser::levelLine(const qint32 *levels, int count) {
    // The first line gets stamp 1, so a new slot's -1 never matches and the PRN's first channel is
    // counted.
    ++FLevelLine;
    // Channels beyond the shorter list, empty channels and a PRN's later channels in the
    // same line count nowhere.
    const int channels = std::min(count, int(FPrns.size()));
    for (int i = 0; i < channels; ++i) {
        const qint32 prn = FPrns[size_t(i)];
        if (prn <= 0)
            continue;
        TSlot &s = slot(prn);
        if (s.lineStamp == FLevelLine)
            continue;
        s.lineStamp = FLevelLine;
        const qint32 level = levels[i];
        s.levelMax = s.lines == 0 ? level : std::max(s.levelMax, level);
        ++s.lines;
        s.tracked += level > 0;
        s.good += level >= 4;
        s.levelSum += level;
    }
}

void TSatelliteAnalyser::closeMinute(qint64 time) {
    // Compared before the append below, while the last entry is still the previous minute. An
    // equal time does not count as going back, which agrees with the is_sorted test in finish().
    if (FRuns && !FResult.minutes.isEmpty() && time < FResult.minutes.constLast())
        FRuns->timeWentBack();
    FResult.minutes.append(time);
    // Sorting gives the minute's rows by PRN but leaves the indexes in FSmall and FLarge pointing
    // at the wrong slots, so both are reset before the next level line.
    std::sort(FSlots.begin(), FSlots.end(), [](const TSlot &a, const TSlot &b) { return a.prn < b.prn; });
    for (const TSlot &s : FSlots) {
        const TSatelliteRow row{time, s.prn, s.lines, s.tracked, s.good, s.levelSum, s.levelMax};
        if (FRuns)
            FRuns->add(row);
        else
            FResult.rows.append(row);
        if (s.prn < qint32(FSmall.size()))
            FSmall[size_t(s.prn)] = -1;
    }
    FSlots.clear();
    FLarge.clear();
}

TSatelliteResult TSatelliteAnalyser::finish() {
    // Level lines after the last closing time line make no row, as no minute point exists for
    // them. The result is moved out at the end, so this is called once.
    FResult.timeLines = FTrack.finish();
    FResult.warnings = FWarnings.warnings();
    // Minute points follow the time lines; a log whose time jumps back puts them in order here.
    if (!std::is_sorted(FResult.minutes.begin(), FResult.minutes.end())) {
        stableSortByKeys(
            FResult.rows, [](const TSatelliteRow &r) { return orderKey(r.time); },
            [](const TSatelliteRow &r) { return orderKey(qint64(r.prn)); });
        stableSortByKeys(FResult.minutes, [](qint64 minute) { return orderKey(minute); });
    }
    return std::move(FResult);
}

TSatelliteResult analyseSatellites(const QStringList &names, const QString &dataFolder,
                                   TSatelliteRowRuns *runs) {
    QStringList paths;
    for (const QString &name : LogFiles::readingOrder(names))
        paths.append(LogFiles::resolve(name, dataFolder));
    TSatelliteAnalyser analyser;
    // Set before the first piece is folded; rows of minutes closed earlier would stay in the
    // result.
    analyser.putRowsInto(runs);
    forEachParsedPiece(
        paths, [&](TParsedPiece &piece) { analyser.fold(paths[piece.fileIndex], piece); }, ChunkBytes, true);
    return analyser.finish();
}

} // namespace Tessmoor
