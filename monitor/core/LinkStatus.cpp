/*
 * Turns a TLinkStatus into the texts a person reads and into two yes/no rules. The functions keep
 * no state: the caller passes the status and, where a span is shown, the current day count.
 * linkStale() builds on linkQuiet(), so a state added to the quiet ones also counts as stale.
 */
#include "LinkStatus.h"

#include "DayCount.h"

#include <QDateTime>
#include <cmath>

namespace Cardwyn {

namespace {
QString clockTime(double dayCount) {
    return DayCount::clockText(dayCount);
}

QString nothingReceived(const TLinkStatus &s) {
    return QStringLiteral("Nothing received from %1 since %2: check the baud rate, cable and device")
        .arg(s.port, clockTime(s.since));
}
} // namespace

// The small addend keeps rounding in the day fraction from losing a second: a minute computed as
// 59.9999999 s still gives "1 min". Two units appear from an hour up: 7500 s is 125 min, so "2 h 5
// min"; 273600 s is 76 h, so "3 d 4 h".
QString elapsedText(double from, double to) {
    // Whole seconds, rounded down; a clock set back shows no time rather than a negative one.
    const qint64 seconds = qMax<qint64>(0, qint64(std::floor((to - from) * DayCount::SecondsPerDay + 1e-6)));
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes % 60);
    return QStringLiteral("%1 d %2 h").arg(hours / 24).arg(hours % 24);
}

QString linkStatusText(const TLinkStatus &s, double now) {
    switch (s.state) {
    case TLinkState::Idle:
    case TLinkState::Receiving:
        return QString();
    case TLinkState::Awaiting:
        return QStringLiteral("Opened %1 at %2 UTC, waiting for the first line")
            .arg(s.port, clockTime(s.since));
    case TLinkState::Waiting: {
        QString text = QStringLiteral("Waiting for %1").arg(s.port);
        // The first wait, before any retry, shows no count.
        if (s.retry > 0)
            text += QStringLiteral(" (retry %1)").arg(s.retry);
        if (!s.reason.isEmpty())
            text += QStringLiteral(": ") + s.reason;
        return text;
    }
    case TLinkState::NothingReceived:
        return nothingReceived(s);
    case TLinkState::Silent:
        return QStringLiteral("Silent for %1 (since %2 UTC), retry %3")
            .arg(elapsedText(s.since, now), clockTime(s.since))
            .arg(s.retry);
    case TLinkState::PortLost:
        // All three texts go into one arg() call, so a "%2" inside the system's reason is not
        // taken for a placeholder.
        return QStringLiteral("Port %1 lost for %2: %3").arg(s.port, elapsedText(s.since, now), s.reason);
    case TLinkState::Stopped:
        return QStringLiteral("Stopped");
    }
    return QString();
}

// Takes no current time and leaves out the retry count, so the text stays the same while the
// trouble lasts. States that are no problem give an empty string.
QString linkProblemText(const TLinkStatus &s) {
    switch (s.state) {
    case TLinkState::Waiting:
        return QStringLiteral("Port %1 cannot be opened: %2").arg(s.port, s.reason);
    case TLinkState::NothingReceived:
        return nothingReceived(s);
    case TLinkState::Silent:
        return QStringLiteral("Receiver silent since %1 UTC").arg(clockTime(s.since));
    case TLinkState::PortLost:
        return QStringLiteral("Port %1 lost: %2").arg(s.port, s.reason);
    default:
        return QString();
    }
}

bool linkQuiet(TLinkState state) {
    return state == TLinkState::Waiting || state == TLinkState::NothingReceived ||
           state == TLinkState::Silent || state == TLinkState::PortLost;
}

// Stopped is stale without being quiet: the data is old, but nobody needs a warning. Awaiting is
// stale only while lines from before the open are still shown.
bool linkStale(const TLinkStatus &s) {
    return linkQuiet(s.state) || s.state == TLinkState::Stopped ||
           (s.state == TLinkState::Awaiting && s.oldData);
}

} // namespace Cardwyn
