/*
 * Decides which bursts, lines and stretches of time a replay spoils. Nothing is remembered between
 * calls: an answer follows from the options and the number or time passed in, so a caller may ask
 * again, in any order, and get the same one. The random choices come from draw(), while silence
 * and the place of garbage are plain arithmetic.
 */
#include "Faults.h"

#include <QStringList>

namespace Corvaine {

namespace {

quint64 splitMix(quint64 x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

QString percent(double value) {
    return QString::number(value, 'g', 6) + QLatin1Char('%');
}

constexpr int GarbageMinBytes = 8;
constexpr int GarbageMaxBytes = 80;

} // namespace

QString TFaultOptions::describe() const {
    QStringList parts;
    if (dropsBursts())
        parts << QStringLiteral("drop %1 of bursts").arg(percent(dropBurstsPercent));
    if (fallsSilent())
        parts << QStringLiteral("silent %1 s every %2 min").arg(silenceSeconds).arg(silenceEveryMinutes);
    if (sendsGarbage())
        parts << QStringLiteral("garbage after every %1 bursts").arg(garbageEvery);
    if (cutsLines())
        parts << QStringLiteral("cut %1 of lines").arg(percent(cutLinesPercent));
    if (parts.isEmpty())
        return {};
    parts << QStringLiteral("seed %1").arg(seed);
    return parts.join(QStringLiteral(", "));
}

quint64 TFaults::draw(TKind kind, quint64 n, quint64 m) const {
    return splitMix(splitMix(splitMix(FOptions.seed ^ (static_cast<quint64>(kind) << 56)) ^ n) ^ m);
}

bool TFaults::chance(double percent, TKind kind, quint64 n) const {
    if (percent <= 0)
        return false;
    if (percent >= 100)
        return true;
    // 53 random bits as a fraction in [0, 1).
    const double u = static_cast<double>(draw(kind, n) >> 11) / 9007199254740992.0;
    return u * 100.0 < percent;
}

bool TFaults::dropsBurst(quint64 burst) const {
    return chance(FOptions.dropBurstsPercent, TKind::Drop, burst);
}

bool TFaults::isSilent(qint64 msSinceStart) const {
    if (!FOptions.fallsSilent() || msSinceStart < 0)
        return false;
    const qint64 period = qint64(FOptions.silenceEveryMinutes) * 60 * 1000;
    // A setting of 1:5 is silent from 60000 to 64999 ms and again from 120000. The first condition
    // spares the start, where the remainder is small too.
    return msSinceStart >= period && msSinceStart % period < qint64(FOptions.silenceSeconds) * 1000;
}

bool TFaults::garbageAfter(quint64 burst) const {
    // Bursts count from 0, so a setting of 3 puts garbage after bursts 2, 5 and 8.
    return FOptions.sendsGarbage() && (burst + 1) % quint64(FOptions.garbageEvery) == 0;
}

QByteArray TFaults::garbage(quint64 burst) const {
    // Call this only when garbage is switched on, as it divides by garbageEvery.
    const quint64 number = (burst + 1) / quint64(FOptions.garbageEvery); // 1, 2, 3, ...
    const int length = GarbageMinBytes + static_cast<int>(draw(TKind::Garbage, number) %
                                                          (GarbageMaxBytes - GarbageMinBytes + 1));
    QByteArray bytes;
    bytes.reserve(length + 2);
    for (int i = 0; i < length; ++i) {
        // Any byte but CR and LF: the garbage must not end a line by itself.
        unsigned char b = static_cast<unsigned char>(draw(TKind::GarbageByte, number, i) % 254);
        // The two steps leave out both line-end bytes and must run in this order: 9 stays, 10
        // becomes 11, 12 becomes 13 and then 14, 253 becomes 255.
        if (b >= '\n')
            ++b;
        if (b >= '\r')
            ++b;
        bytes.append(static_cast<char>(b));
    }
    if (number % 2 == 0)
        bytes.append("\r\n", 2);
    return bytes;
}

qsizetype TFaults::keptLength(quint64 line, qsizetype length) const {
    if (length <= 0 || !chance(FOptions.cutLinesPercent, TKind::Cut, line))
        return length;
    // The remainder runs from 0 to length - 1, so a cut line is shorter than it was, which is how
    // the caller recognizes a cut; it may be empty.
    return static_cast<qsizetype>(draw(TKind::CutLength, line) % quint64(length));
}

} // namespace Corvaine
