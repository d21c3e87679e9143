#include "LineReplay.h"

#include "DayCount.h"
#include "Errors.h"
#include "ReceiverLines.h"
#include "StartSearch.h"
#include "TextFile.h"

#include <exception>

namespace Corvaine {

namespace {
QString messageOf(const std::exception &e) {
    if (const auto *error = dynamic_cast<const EError *>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

QString detailOf(const std::exception &e) {
    if (const auto *port = dynamic_cast<const EPortError *>(&e))
        return port->detail();
    return messageOf(e);
}

// The burst failed at a write: what the port said, for the journal and for the status line.
void failedBy(TBurst &result, const std::exception &e) {
    result.outcome = TBurst::Failed;
    result.error = messageOf(e);
    result.errorDetail = detailOf(e);
}
} // namespace

void TLineReplay::load(const QString &path) {
    FCapture.load(path);
    FStartSearch.clear();
    findStartIndex();
    restart();
}

void TLineReplay::setLines(const QStringList &lines) {
    FCapture.setLines(lines);
    FStartSearch.clear();
    findStartIndex();
    restart();
}

void TLineReplay::setOptions(const TReplayOptions &options) {
    // A new start time counts from the next start of sending; a replay under way goes on.
    const bool newStart = options.startAt != FOptions.startAt;
    FOptions = options;
    if (newStart)
        findStartIndex();
}

void TLineReplay::findStartIndex() {
    FStartIndex = 0;
    FStartAtMissed = false;
    if (FOptions.startAt) {
        const auto found = FStartSearch.find(*FOptions.startAt);
        FStartAtMissed = !found;
        FStartIndex = found.value_or(0);
    }
}

void TLineReplay::restart() {
    FLineIndex = FStartIndex;
    FEnded = false;
    FMidBurst = false;
    FPendingGarbage.clear();
    FBurstNumber = 0;
    FLineNumber = 0;
    FStartedAt = Clock::utcNow();
    FStampOffsetMs.reset();
}

bool TLineReplay::advance() {
    if (++FLineIndex < FCapture.size())
        return true;
    FLineIndex = 0;
    if (FOptions.loop)
        return true;
    FEnded = true;
    return false;
}

void TLineReplay::skipBurst(TBurst &result) {
    for (;;) {
        const bool endOfBurst = FCapture.startsWithUtc(FLineIndex);
        if (!advance() || FLineIndex == 0 || endOfBurst)
            break;
    }
    ++FBurstNumber;
    result.ended = FEnded;
}

void TLineReplay::reindex(TBurst &result) {
    result.captureChanged = true;
    FCapture.load(FCapture.path());
    FStartSearch.clear();
    findStartIndex();
    FMidBurst = false;
    if (FCapture.isEmpty()) {
        result.captureGone = true;
        FLineIndex = 0;
        return;
    }
    if (FLineIndex >= FCapture.size())
        FLineIndex = FStartIndex;
    result.resumedAt = FLineIndex;
}

TBurst TLineReplay::sendBurst(const TLineWriter &write) {
    TBurst result;
    if (FEnded) {
        result.ended = true;
        return result;
    }
    if (FCapture.changedOnDisk()) {
        reindex(result);
        if (result.captureGone)
            return result;
    }
    if (FLineIndex < 0 || FLineIndex >= FCapture.size())
        return result;
    const QDateTime now = Clock::utcNow();
    if (!FPendingGarbage.isEmpty()) {
        try {
            write(FPendingGarbage);
            FPendingGarbage.clear();
        } catch (const std::exception &e) {
            failedBy(result, e);
            return result;
        }
    }
    if (!FMidBurst) {
        if (!FStartedAt.isValid())
            FStartedAt = now;
        if (FFaults.isSilent(FStartedAt.msecsTo(now))) {
            result.outcome = TBurst::Silent;
            skipBurst(result);
            return result;
        }
        if (FFaults.dropsBurst(FBurstNumber)) {
            result.outcome = TBurst::Dropped;
            skipBurst(result);
            return result;
        }
    }
    // The ticks come at some fraction of each second, with a little jitter either way;
    // time lines are stamped with the second nearest to that fraction, so a late tick does
    // not repeat the second before it, nor an early one skip a second.
    if (!FStampOffsetMs)
        FStampOffsetMs = 500 - now.time().msec();
    const QDateTime stamp = now.addMSecs(*FStampOffsetMs);
    try {
        for (;;) {
            std::optional<QString> read = FCapture.tryLine(FLineIndex);
            if (!read || FCapture.changedOnDisk()) {
                // Nothing of a line read from a capture that changed meanwhile goes out; the
                // lines of the burst already out stay out.
                reindex(result);
                if (result.shownLine)
                    result.outcome = TBurst::Sent;
                return result;
            }
            QString line = std::move(*read);
            const bool endOfBurst = endsBurst(line);
            if (FOptions.restamp)
                line = restamped(line, stamp);
            QByteArray bytes = wireBytes(line);
            const qsizetype kept = FFaults.keptLength(FLineNumber, line.size());
            if (kept < line.size())
                bytes = TextFile::toAnsi(QStringView(line).first(kept));
            FMidBurst = true;
            write(bytes);
            ++FLineNumber;
            result.shownLine = line;
            result.shownIndex = FLineIndex;
            const bool more = advance();
            if (!more || FLineIndex == 0 || endOfBurst)
                break;
        }
        FMidBurst = false;
        result.outcome = TBurst::Sent;
        result.ended = FEnded;
        const quint64 burst = FBurstNumber++;
        // The burst is out; garbage that fails to follow it goes out first at the next tick.
        if (FFaults.garbageAfter(burst)) {
            FPendingGarbage = FFaults.garbage(burst);
            write(FPendingGarbage);
            FPendingGarbage.clear();
        }
    } catch (const std::exception &e) {
        failedBy(result, e);
        result.shownLine.reset();
        result.shownIndex = -1;
    }
    return result;
}

QByteArray TLineReplay::wireBytes(QStringView line) {
    QByteArray bytes = TextFile::toAnsi(line);
    bytes.append("\r\n", 2);
    return bytes;
}

bool TLineReplay::endsBurst(QStringView line) {
    return line.startsWith(QLatin1String("UTC"), Qt::CaseSensitive);
}

QString TLineReplay::restamped(const QString &line, const QDateTime &utc) {
    if (ReceiverLines::monitorLineKind(line) != ReceiverLines::LineKind::Time ||
        !ReceiverLines::hasTimeLayout(line))
        return line;
    return ReceiverLines::stampTime(line, utc);
}

std::optional<qsizetype> TLineReplay::findStart(const TCapture &capture, QTime time) {
    return TStartSearch(capture).find(time);
}

} // namespace Corvaine
