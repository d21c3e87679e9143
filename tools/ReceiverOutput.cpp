/*
 * Turns a simulated receiver's state into text, one burst of lines per simulated second, and can
 * spoil that text on purpose. A line starts with beginLine emptying the shared FLine, is filled by
 * the append helpers, and ends in endLine, which may malform it before copying it to the caller's
 * string. advanceClock then moves the model, the second count and the calendar together, for
 * dropped seconds too, so that printed times and receiver state stay in step. generate repeats
 * this until atEnd.
 */
#include "ReceiverOutput.h"

#include <algorithm>

namespace RxGen {

namespace {
// Mixed into the seed so that FDefects does not start from the plain seed handed to the model.
constexpr quint64 DefectStream = 0xD1B54A32D192ED03ull;

// Collects digits lowest first in buf, pads with zeros up to width, then copies them out
// backwards: 7 with width 2 gives "07". The do loop makes zero yield one digit. The value must not
// be negative, and width must fit the 24 characters of buf; a longer number is never cut.
void appendDigits(std::string &s, qint64 value, int width) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width)
        buf[n++] = '0';
    while (n > 0)
        s += buf[--n];
}

void appendTwo(std::string &s, int value) {
    s += static_cast<char>('0' + value / 10 % 10);
    s += static_cast<char>('0' + value % 10);
}

// Right-aligned in `width` columns, padded with blanks; `decimals` digits after a point.
void appendPadded(std::string &s, qint64 value, int width, int decimals = 0) {
    std::string digits;
    // Splitting the magnitude and writing the sign apart keeps the minus when the whole part is
    // zero: -5 with one decimal becomes "-0.5".
    const qint64 magnitude = value < 0 ? -value : value;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    if (value < 0)
        digits += '-';
    appendDigits(digits, magnitude / scale, 1);
    if (decimals > 0) {
        digits += '.';
        appendDigits(digits, magnitude % scale, decimals);
    }
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        s += ' ';
    s += digits;
}

// "ddd mm.mmmm H": degrees, minutes with four decimals, hemisphere letter.
void appendAngle(std::string &s, qint64 value, int degreeWidth, char positive, char negative) {
    // The value counts ten-thousandths of a minute, 600000 to the degree. With degreeWidth 2,
    // -31512345 splits into 52, 31 and 2345, written "52 31.2345 S" if the negative letter is S.
    const qint64 magnitude = value < 0 ? -value : value;
    appendDigits(s, magnitude / 600000, degreeWidth);
    s += ' ';
    appendDigits(s, magnitude % 600000 / 10000, 2);
    s += '.';
    appendDigits(s, magnitude % 10000, 4);
    s += ' ';
    s += value < 0 ? negative : positive;
}

const char *fixText(TFix fix) {
    switch (fix) {
    case TFix::Fix2D:
        return "2D";
    case TFix::Fix3D:
        return "3D";
    default:
        return "No Fix";
    }
}

const char *modeText(TMode mode) {
    switch (mode) {
    case TMode::Coarse:
        return "Coarse";
    case TMode::Fine:
        return "Fine";
    case TMode::Control:
        return "Control";
    default:
        return "Inactive";
    }
}

// Characters that never occur in a sound line, so line noise is always visible.
constexpr char NoiseCharacters[] = "#~?*@^|%$&!";
} // namespace

TReceiverOutput::TReceiverOutput(const TGeneratorOptions &options)
    : FOptions(options), FModel(options.seed, options.controlMode, options.channels),
      FDefects(options.seed ^ DefectStream) {
    const QDateTime start = options.start.toUTC();
    FDate = start.date();
    // Integer division drops any milliseconds of the start time.
    FSecondOfDay = start.time().msecsSinceStartOfDay() / 1000;
    FDay = FDate.day();
    FMonth = FDate.month();
    FYear = FDate.year();
    FLine.reserve(128);
}

void TReceiverOutput::advanceClock() {
    if (FOptions.sidereal) {
        // The receiver of this second, kept; past a sidereal day the kept ones come round again.
        if (qint64(FSiderealDay.size()) < SiderealDaySeconds)
            FSiderealDay.push_back(FModel);
        // Each call below the limit stores one model, so the index in FSiderealDay equals the
        // second number. At next = 86164 the remainder is 0 and the very first receiver returns;
        // from then on the model is copied, not stepped.
        const qint64 next = FSecondsDone + 1;
        if (next < SiderealDaySeconds)
            FModel.step();
        else
            FModel = FSiderealDay[size_t(next % SiderealDaySeconds)];
    } else {
        FModel.step();
    }
    ++FSecondsDone;
    ++FStats.seconds;
    if (++FSecondOfDay == 86400) {
        FSecondOfDay = 0;
        FDate = FDate.addDays(1);
        FDay = FDate.day();
        FMonth = FDate.month();
        FYear = FDate.year();
    }
}

void TReceiverOutput::beginLine() {
    FLine.clear();
}

void TReceiverOutput::endLine(std::string &out, bool isTimeLine) {
    // A rate of zero short-circuits before chance, so it uses up no random number. CR LF is added
    // after malforming, so even a line cut short keeps its line end.
    if (FOptions.malformedRate > 0 && FDefects.chance(FOptions.malformedRate)) {
        malform(isTimeLine);
        ++FStats.malformedLines;
    }
    const size_t before = out.size();
    out += FLine;
    out += "\r\n";
    ++FStats.lines;
    FStats.bytes += static_cast<qint64>(out.size() - before);
}

void TReceiverOutput::malform(bool isTimeLine) {
    // Every variant leaves a mark a strict reader sees: a label that is no label, a line
    // cut short, characters no sound line holds, or blanks where leading zeros belong.
    const int variants = isTimeLine ? 4 : 3;
    // The fourth variant relies on the fixed columns of the time line, so other lines draw from
    // the first three only.
    switch (FDefects.below(variants)) {
    case 0: { // cut short, as when the link drops mid-line
        // keep is at most size - 1, so at least one character goes. For "Sat level : 5,7,9" a cut
        // at the second comma would leave the sound list "5,7"; one step back leaves "5,".
        size_t keep = FDefects.below(static_cast<quint32>(FLine.size()));
        if (keep > 0 && FLine[keep] == ',')
            --keep; // never a whole shorter list, which would pass for a sound line
        FLine.resize(keep);
        break;
    }
    case 1: // label in lower case
        // The labels have their colon at index 10, so the first 11 characters cover the label and
        // leave the data alone.
        for (size_t i = 0; i < 11 && i < FLine.size(); ++i)
            if (FLine[i] >= 'A' && FLine[i] <= 'Z')
                FLine[i] = static_cast<char>(FLine[i] - 'A' + 'a');
        break;
    case 2: { // line noise: one to three characters garbled, one of them in the label
        const int count = FDefects.range(1, 3);
        // Indexes 0 to 8 lie inside every label, so the damage can't hide in the data. The - 1
        // leaves out the string's closing NUL. Further hits may fall on the same place, so count
        // is an upper limit.
        FLine[FDefects.below(9)] = NoiseCharacters[FDefects.below(sizeof NoiseCharacters - 1)];
        for (int i = 1; i < count; ++i)
            FLine[FDefects.below(static_cast<quint32>(FLine.size()))] =
                NoiseCharacters[FDefects.below(sizeof NoiseCharacters - 1)];
        break;
    }
    default: { // time fields with leading blanks instead of zeros
        bool changed = false;
        // Columns count from 1 and mark the tens digit of hour, minute, second, day, month and
        // year, after the 12-character label. "09:05:30" becomes " 9: 5:30".
        for (size_t column : {13u, 16u, 19u, 22u, 25u, 28u})
            if (FLine[column - 1] == '0') {
                FLine[column - 1] = ' ';
                changed = true;
            }
        if (!changed)
            FLine[12] = ' '; // no field had a leading zero: blank the hour's first digit
        break;
    }
    }
}

void TReceiverOutput::writeTimeLine() {
    beginLine();
    FLine += "UTC Time  : ";
    appendTwo(FLine, FSecondOfDay / 3600);
    FLine += ':';
    appendTwo(FLine, FSecondOfDay / 60 % 60);
    FLine += ':';
    appendTwo(FLine, FSecondOfDay % 60);
    FLine += ' ';
    appendTwo(FLine, FDay);
    FLine += '/';
    appendTwo(FLine, FMonth);
    FLine += '/';
    appendTwo(FLine, FYear % 100);
}

void TReceiverOutput::writePosition(const char *label, qint64 lat, qint64 lon, qint64 alt) {
    beginLine();
    FLine += label;
    FLine += "Lat ";
    appendAngle(FLine, lat, 2, 'N', 'S');
    FLine += ", Lon ";
    appendAngle(FLine, lon, 3, 'E', 'W');
    FLine += ", Alt ";
    appendPadded(FLine, alt, 6, 1);
    FLine += " m";
}

void TReceiverOutput::writeNextSecond(std::string &out) {
    if (atEnd())
        return;
    // A dropped second still advances the clock, so the gap shows in the times of the next burst.
    const bool dropped = FOptions.dropSecondRate > 0 && FDefects.chance(FOptions.dropSecondRate);
    if (dropped) {
        ++FStats.droppedSeconds;
        advanceClock();
        return;
    }
    // A reference, not a copy: advanceClock changes the model behind it, so it has to come after
    // the last line is written.
    const TReceiverModel &m = FModel;

    // Only the time line is left out here; the rest of the burst follows as usual.
    if (FSecondOfDay % 60 == 0 && FOptions.dropMinuteMarkRate > 0 &&
        FDefects.chance(FOptions.dropMinuteMarkRate)) {
        ++FStats.droppedMinuteMarks;
    } else {
        writeTimeLine();
        endLine(out, true);
    }

    writePosition("Position  : ", m.latitude(), m.longitude(), m.altitude());
    endLine(out, false);

    beginLine();
    FLine += FOptions.controlMode ? "PDOP; sats: " : "PDOP      : ";
    appendPadded(FLine, m.pdop(), 2);
    if (FOptions.controlMode) {
        FLine += " ; ";
        appendDigits(FLine, m.trackedSatellites(), 1);
    }
    endLine(out, false);

    const int channels = m.channelCount();
    beginLine();
    FLine += "Sat PRN   : ";
    for (int i = 0; i < channels; ++i) {
        if (i > 0)
            FLine += ',';
        appendTwo(FLine, m.channel(i).prn);
    }
    endLine(out, false);

    beginLine();
    FLine += "Sat level : ";
    for (int i = 0; i < channels; ++i) {
        if (i > 0)
            FLine += ',';
        // One character per channel, so a level must stay within 0 to 9. Weakening changes just
        // this digit, not the satellite list or the fix.
        FLine += static_cast<char>('0' + (weakened(m.channel(i).prn) ? 0 : m.channel(i).level));
    }
    endLine(out, false);

    beginLine();
    FLine += "Fix, Mode : ";
    FLine += fixText(m.fix());
    FLine += " , ";
    FLine += modeText(m.mode());
    endLine(out, false);

    writePosition("Avg. Posn.: ", m.averageLatitude(), m.averageLongitude(), m.averageAltitude());
    endLine(out, false);

    advanceClock();
}

bool TReceiverOutput::weakened(int prn) const {
    // A number of 0 or below never matches, not even a weakening left at its default prn of 0.
    if (prn <= 0 || FOptions.weakenings.isEmpty())
        return false;
    // Uses the count of seconds done, which still belongs to the burst being written because
    // advanceClock runs last. The second equal to until is already back to normal.
    const QDateTime now = FOptions.start.addSecs(FSecondsDone);
    for (const TGeneratorOptions::TWeakening &w : FOptions.weakenings)
        if (w.prn == prn && now >= w.from && (!w.until.isValid() || now < w.until))
            return true;
    return false;
}

std::string generate(const TGeneratorOptions &options, TGeneratorStats *stats) {
    TReceiverOutput output(options);
    std::string out;
    // About 260 bytes a second; reserving spares the copies of a growing day.
    out.reserve(static_cast<size_t>(std::min<qint64>(options.durationSeconds, 2 * 86400)) * 270);
    while (!output.atEnd())
        output.writeNextSecond(out);
    if (stats)
        *stats = output.stats();
    return out;
}

} // namespace RxGen
