/*
 * Keeps what the monitor knows about the current day, copies it into constant snapshots and
 * renders such a copy as metrics text or JSON. The core's signals update the line count, fix,
 * PDOP, satellite view and minutes; startPublishing() turns those changes, plus a steady tick,
 * into calls of publish(). facts() joins this state with what it reads from the core, and the free
 * functions work from that copy without asking the core again. Minutes and events belong to FDay,
 * so a new line or event passes through startDay() before it is stored.
 */
#include "StatusBoard.h"

#include "DayCount.h"
#include "MonitorCore.h"
#include "ReceiverLines.h"
#include "Timer.h"

#include <QFileInfo>
#include <QJsonArray>
#include <cmath>
#include <memory>

namespace Cardwyn {

namespace {
// The whole part of a day count is the day, the fraction its time: 45000.75 gives 0.75 x 1440 =
// 1080, which is 18:00. The bounds keep the result usable as an index into the 1440 bits of
// FMinutes.
int minuteOfDay(double dayCount) {
    const double fraction = dayCount - std::floor(dayCount);
    return qBound(0, int(fraction * 1440.0 + 1e-9), 1439);
}

QString clockText(double dayCount) {
    return DayCount::clockText(dayCount) + QStringLiteral(" UTC");
}

// Prometheus wants a label value with \, " and line ends escaped.
QString labelValue(const QString &value) {
    // Built character by character, so that a backslash added by one escape is not escaped again
    // by the next.
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// Collects the metrics page as text. A family's header must be written once and before its
// samples; metric() does both for a family with a single unlabelled sample, while labelled series
// call family() and then sample() per series.
class TMetricsWriter {
public:
    void family(const char *name, const char *type, const char *help) {
        FText += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                     .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
    }
    // `labels` comes ready made, without the braces and with its values already through
    // labelValue().
    void sample(const char *name, double value, const QString &labels = QString()) {
        FText += QLatin1String(name);
        if (!labels.isEmpty())
            FText += QLatin1Char('{') + labels + QLatin1Char('}');
        FText += QLatin1Char(' ');
        // Whole numbers are written without a fraction (42, not 42.000), others with three
        // decimals. The 1e15 limit keeps the cast well inside 64 bits and in the range where a
        // double still holds whole numbers exactly.
        FText += value == std::floor(value) && std::abs(value) < 1e15 ? QString::number(qint64(value))
                                                                      : QString::number(value, 'f', 3);
        FText += QLatin1Char('\n');
    }
    void metric(const char *name, const char *type, const char *help, double value) {
        family(name, type, help);
        sample(name, value);
    }
    QByteArray bytes() const { return FText.toUtf8(); }

private:
    QString FText;
};
} // namespace

// A day count of 0 or less stands for a time that has not come yet and gives 0 instead of a date
// far in the past. Rounding to milliseconds matches the three decimals that sample() writes.
double unixSeconds(double dayCount) {
    return dayCount <= 0 ? 0 : std::round(DayCount::toUnixSeconds(dayCount) * 1000) / 1000;
}

// These words go out both as the "state" of the JSON and as the label of cardwyn_link_state, so
// changing one breaks whatever reads either output. There is no default case, which lets a
// compiler warn about a state added without a name.
QString linkStateName(TLinkState state) {
    switch (state) {
    case TLinkState::Idle:
        return QStringLiteral("starting");
    case TLinkState::Awaiting:
        return QStringLiteral("awaiting");
    case TLinkState::Receiving:
        return QStringLiteral("receiving");
    case TLinkState::Waiting:
        return QStringLiteral("waiting");
    case TLinkState::NothingReceived:
        return QStringLiteral("nothing-received");
    case TLinkState::Silent:
        return QStringLiteral("silent");
    case TLinkState::PortLost:
        return QStringLiteral("port-lost");
    case TLinkState::Stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

std::optional<int> TStatusBoard::readPdop(QStringView line) {
    // The board shows PDOP values from 0 to 10; 11 and more, or below 0, say none.
    const std::optional<int> value = ReceiverLines::pdopValue(line);
    // An unreadable value and one out of range end alike: the caller gets nothing and keeps its
    // previous PDOP. 10 is accepted, 11 is not.
    if (!value || *value < 0 || *value >= 11)
        return std::nullopt;
    return value;
}

// Collecting begins here, publishing not before startPublishing(). FDay must be set before the
// first signal arrives, because startDay() compares with it and would otherwise throw away the
// minutes just loaded.
TStatusBoard::TStatusBoard(TMonitorCore &core, QObject *parent) : QObject(parent), FCore(core) {
    FStartedAt = UtcNow();
    FDay = DayCount::wholeDays(FStartedAt);
    markLoadedMinutes(FDay);
    connect(&core, &TMonitorCore::OnLineBytes, this, &TStatusBoard::lineReceived);
    connect(&core, &TMonitorCore::OnLine, this, [this](ReceiverLines::LineKind kind, const QString &line) {
        using ReceiverLines::LineKind;
        if (kind == LineKind::FixMode) {
            // What follows the label is kept as text; metricsText() and statusJson() look for 3D
            // and the lock words in it later.
            FFixMode = line.mid(ReceiverLines::LabelFixMode.size()).trimmed();
            FFixSeen = true;
        } else if (kind == LineKind::Pdop || kind == LineKind::PdopSats) {
            // An unreadable value keeps the last readable one.
            if (const auto pdop = readPdop(line))
                FPdop = pdop;
        }
    });
    // A copy of the view, kept until the next one. FViewSeen tells a list without satellites from
    // no list at all, which the counts, zero in both cases, cannot.
    connect(&core, &TMonitorCore::OnSatelliteView, this, [this](const TSatelliteView &view) {
        FView = view;
        FViewSeen = true;
    });
}

// Must run before a minute is set or an event appended, or the new entry would be wiped with the
// old day. Only the day's own data goes: the line count, fix, PDOP and satellite view carry on
// over midnight.
void TStatusBoard::startDay(int day) {
    if (day == FDay)
        return;
    FDay = day;
    FMinutes.reset();
    FEvents.clear();
    markLoadedMinutes(day);
}

void TStatusBoard::markLoadedMinutes(int day) {
    // A restart on the same day continues its file: the minutes it already covers count.
    if (FCore.dayLog().logDay() == day)
        FCore.dayLog().lines().forEachLineBlock([this](QByteArrayView block) {
            // Joined with OR, so the minutes of earlier blocks and those already marked stay set.
            FMinutes |= timeLineMinutes({block});
            return true;
        });
}

// Finds the minutes by the time written in the receiver's time lines, since a loaded log holds no
// arrival times of its own for this. It searches the raw bytes for the label and converts just the
// lines found, which spares decoding a whole day of text.
std::bitset<1440> timeLineMinutes(const QList<QByteArrayView> &blocks) {
    std::bitset<1440> minutes;
    const QByteArray label = ReceiverLines::LabelTime.toLatin1();
    for (const QByteArrayView block : blocks) {
        // Going on from at + 1 also gets past a match that was rejected, so the search cannot stop
        // on it.
        for (qsizetype at = block.indexOf(label); at >= 0; at = block.indexOf(label, at + 1)) {
            // Only at a line's start, with the time's columns as a receiver writes them.
            if (at > 0 && block[at - 1] != '\n' && block[at - 1] != '\r')
                continue;
            // The last line of a block may lack its CR; it then runs to the block's end.
            const qsizetype end = block.indexOf('\r', at);
            const QString line = QString::fromLatin1(end < 0 ? block.sliced(at) : block.sliced(at, end - at));
            if (!ReceiverLines::hasTimeLayout(line))
                continue;
            const ReceiverLines::TimeFields t = ReceiverLines::timeFields(line);
            const int hour = t.hour.toInt(), minute = t.minute.toInt();
            // 13:05 sets bit 13 x 60 + 5 = 785 and 23:59 the last one, 1439. A larger hour would
            // make set() throw, and a larger minute would count for the wrong hour.
            if (hour < 24 && minute < 60)
                minutes.set(size_t(hour * 60 + minute));
        }
    }
    return minutes;
}

// Day and minute both come from the core's time of the line, not from a fresh look at the clock,
// so a line just before midnight is not split between two days. The core has to set that time
// before it emits OnLineBytes.
void TStatusBoard::lineReceived() {
    ++FLinesReceived;
    const double at = FCore.lastLineAt();
    startDay(DayCount::wholeDays(at));
    FMinutes.set(size_t(minuteOfDay(at)));
    changed();
}

// The event's own time decides its day. Beyond MaxEvents the oldest go first, so the list stays in
// the order of arrival.
void TStatusBoard::addEvent(const TStatusEvent &event) {
    startDay(DayCount::wholeDays(event.time));
    FEvents.append(event);
    while (FEvents.size() > MaxEvents)
        FEvents.removeFirst();
    changed();
}

void TStatusBoard::startPublishing() {
    // A second call does nothing; repeating the connections below would run changed() twice for
    // one signal.
    if (FPublishSoon)
        return;
    // Used as a one-shot: changed() enables it, and with an interval of 0 it fires once control is
    // back in the event loop, after the signals now being handled.
    FPublishSoon = new TTimer(0, this);
    connect(FPublishSoon, &TTimer::OnTimer, this, [this] {
        // Switched off before the copy is made, so that a change arriving later can arm it again.
        FPublishSoon->setEnabled(false);
        publish();
    });
    // Some facts move without a signal connected here: the time itself, with the ages reckoned
    // from it, and the number of stream clients. The tick keeps those current while no line comes.
    FPublishTick = new TTimer(PublishIntervalMs, this);
    connect(FPublishTick, &TTimer::OnTimer, this, &TStatusBoard::publish);
    FPublishTick->setEnabled(true);
    // What the facts read of the core besides the lines (the line handler's own changes come
    // with OnLineBytes).
    connect(&FCore, &TMonitorCore::OnRunningChange, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnLoggingChange, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnLinkStatus, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnRetry, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnLogStatus, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnDayLogMovedAside, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnDaySealed, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnDayChange, this, &TStatusBoard::changed);
    connect(&FCore, &TMonitorCore::OnLineCut, this, &TStatusBoard::changed);
    // The first snapshot is made at once, so a reader need not wait for a change or the first
    // tick.
    publish();
}

// Before startPublishing() there is no timer and this does nothing; the state is still kept and
// goes out with the first snapshot.
void TStatusBoard::changed() {
    // Coalesced: a read of many lines is one copy.
    if (FPublishSoon)
        FPublishSoon->setEnabled(true);
}

// A new constant object each time instead of an update in place: whoever still holds the previous
// snapshot goes on reading consistent facts.
void TStatusBoard::publish() {
    FSnapshot.publish(std::make_shared<const TStatusFacts>(facts(UtcNow())));
}

// `now` is passed in and stored, so that ages, minutes and the choice of today's events all refer
// to one moment, however late the copy is rendered.
TStatusFacts TStatusBoard::facts(double now) const {
    TStatusFacts f;
    f.now = now;
    f.link = FCore.linkStatus();
    f.linesReceived = FLinesReceived;
    f.lastLineAt = FCore.lastLineAt();
    f.retries = FCore.RetryCount();
    f.retryReason = FCore.retryReason();
    f.lastRetryAt = FCore.lastRetryAt();
    f.startedAt = FStartedAt;
    f.fixMode = FFixMode;
    f.fixSeen = FFixSeen;
    f.pdop = FPdop;
    // The raw slots in the receiver's channel order, beside the sorted view below that leaves
    // unused channels out.
    f.channelPrn = FCore.satellites().FSatPRN;
    f.channelLevel = FCore.satellites().FSatLevel;
    f.view = FView;
    f.viewSeen = FViewSeen;
    f.logging = FCore.loggingFacts();
    f.logName = FCore.dayLog().logFileName();
    const int today = DayCount::wholeDays(now);
    // If no line or event has come since midnight, FDay is still yesterday. This const method
    // cannot start the new day, so it reports 0 minutes and filters the events by date instead.
    f.minutesWithLines = today == FDay ? int(FMinutes.count()) : 0;
    f.serveClients = FServeClients ? FServeClients() : 0;
    for (const TStatusEvent &e : FEvents)
        if (DayCount::wholeDays(e.time) == today)
            f.events.append(e);
    // Without a runner the field stays unset, which statusJson() turns into a missing key.
    if (FEventRunner)
        f.onEvent = FEventRunner();
    return f;
}

// Renders one snapshot for a Prometheus scrape. The samples of a family have to follow its header
// directly, so a labelled family is written to its end before the next begins. Values with nothing
// behind them yet are either 0, where the help text says so, or left out.
QByteArray metricsText(const TStatusFacts &f) {
    TMetricsWriter w;
    w.metric("cardwyn_lines_received_total", "counter", "Lines received from the receiver since the start.",
             double(f.linesReceived));
    w.metric("cardwyn_last_line_timestamp_seconds", "gauge",
             "Unix time of the last line received; 0 before any.", unixSeconds(f.lastLineAt));
    w.metric("cardwyn_receiving", "gauge",
             "1 while lines arrive, 0 while the receiver is silent or the port lost.",
             f.link.state == TLinkState::Receiving ? 1 : 0);
    // One series per state, 1 for the state the link is in: an alert can name the case.
    w.family("cardwyn_link_state", "gauge",
             "What the link does: 1 for the current state (receiving, silent, nothing-received, port-lost, "
             "waiting, awaiting, stopped, starting), 0 for the others.");
    for (const TLinkState state : AllLinkStates)
        w.sample("cardwyn_link_state", f.link.state == state ? 1 : 0,
                 QStringLiteral("state=\"%1\"").arg(linkStateName(state)));
    w.metric("cardwyn_logging", "gauge",
             "1 while received lines reach the day log; 0 while writes fail, Log to disk is off, or the "
             "folder cannot be written or is held by another monitor.",
             notLoggingText(f).isEmpty() ? 1 : 0);
    w.metric("cardwyn_port_retries_total", "counter",
             "Port restarts and reopen attempts the monitor made by itself.", f.retries);
    // The receiver's state is current only while lines arrive: absent otherwise, so that
    // an outage shows as a gap rather than as the last values drawn on.
    if (f.link.state == TLinkState::Receiving) {
        // Before the first fix-and-mode line both series are absent, since a 0 would claim a
        // receiver without a fix.
        if (f.fixSeen) {
            w.metric("cardwyn_fix_3d", "gauge", "1 when the last fix-and-mode line holds 3D.",
                     ReceiverLines::holds3DFix(f.fixMode) ? 1 : 0);
            w.metric("cardwyn_lock_fine", "gauge", "1 when the last fix-and-mode line holds Fine or Control.",
                     ReceiverLines::holdsFineLock(f.fixMode) ? 1 : 0);
        }
        if (f.pdop)
            w.metric("cardwyn_pdop", "gauge", "The last readable PDOP below 11.", *f.pdop);
        if (f.viewSeen) {
            w.metric("cardwyn_satellites_listed", "gauge",
                     "Satellites in the last satellite lists (PRN other than 00).", f.view.shown);
            w.metric("cardwyn_satellites_good", "gauge",
                     "Listed satellites with a signal level of 4 or more.", f.view.good);
            w.family("cardwyn_signal_level", "gauge",
                     "Signal level of each tracked satellite by its PRN, as the receiver reports it: 0 no "
                     "signal, 1 to 3 weak, 4 or more good; the bars are 3 pixels per level.");
            // PRNs already written. The view is sorted by PRN, so repeats stand next to each other
            // and the one placed first gives the level.
            QStringList seen;
            for (int i = 0; i < f.view.shown && i < SatSlots; ++i) {
                const QString &prn = f.view.labels[size_t(i)];
                // A PRN listed twice would make two series of one name and labels.
                if (prn.isEmpty() || seen.contains(prn))
                    continue;
                seen << prn;
                // The PRN is whatever text the receiver sent between two commas, not a checked
                // number, hence the escaping. PRN 07 at level 5 becomes
                // cardwyn_signal_level{prn="07"} 5.
                w.sample("cardwyn_signal_level", f.view.levels[size_t(i)],
                         QStringLiteral("prn=\"%1\"").arg(labelValue(prn)));
            }
        }
    }
    // Read from the disk while rendering, so it can be newer than the rest of the snapshot. A file
    // that does not exist counts as 0 bytes.
    w.metric("cardwyn_daylog_bytes", "gauge", "Size of today's day log file in bytes.",
             double(QFileInfo(f.logging.logPath).size()));
    w.metric("cardwyn_daylog_last_write_timestamp_seconds", "gauge",
             "Unix time of the last write that reached the disk; 0 before any.",
             unixSeconds(f.logging.lastWrite));
    const TDayLogStats &d = f.logging.dayLog;
    w.metric("cardwyn_daylog_written_bytes_total", "counter",
             "Bytes put into day log files by writes that succeeded.", double(d.bytesWritten));
    w.family("cardwyn_daylog_writes_total", "counter",
             "Day log writes that succeeded: appends of the new lines, and rewrites of the whole day "
             "through a temporary file.");
    // Two series of one family, so their sum is the number of successful writes.
    w.sample("cardwyn_daylog_writes_total", double(d.appends), QStringLiteral("way=\"append\""));
    w.sample("cardwyn_daylog_writes_total", double(d.rewrites), QStringLiteral("way=\"rewrite\""));
    w.metric("cardwyn_daylog_changed_outside_total", "counter",
             "Rewrites because the file on disk was not as last written (changed by another program).",
             double(d.changedOutside));
    w.metric("cardwyn_daylog_write_failures_total", "counter", "Day log writes that failed.",
             double(d.writeFailures));
    w.metric("cardwyn_daylog_lines_loaded_total", "counter",
             "Lines read from day logs on disk to continue them.", double(d.linesLoaded));
    w.metric("cardwyn_daylog_moved_aside_total", "counter",
             "Day logs on disk moved aside instead of continued (unreadable or too large).",
             double(d.movedAside));
    w.metric("cardwyn_daylog_lines_not_logged_total", "counter",
             "Lines let go without a write: Log to disk off at a day change or at close, or the folder "
             "held by another monitor.",
             double(d.linesDropped));
    w.metric("cardwyn_daylog_lines_rescued_total", "counter",
             "Lines written to rescue files because the day log could not be written.",
             double(d.linesRescued));
    w.metric("cardwyn_daylog_rescue_files_total", "counter", "Rescue files written.", double(d.rescueFiles));
    w.metric("cardwyn_daylog_seal_records_total", "counter", "Seal records written, one per day log write.",
             double(d.sealRecords));
    w.metric("cardwyn_daylog_seal_failures_total", "counter",
             "Seal records that could not be written (the day log's write stands).", double(d.sealFailures));
    // Left out until there is a valid seal to show.
    if (f.logging.sealed.valid()) {
        const TSealHead &h = f.logging.sealed;
        w.family(
            "cardwyn_daylog_sealed_info", "gauge",
            "The last closed day's seal: its day log, the SHA-256 of its content and of its last record.");
        // File name and hashes are text, which a sample cannot hold as its value; they travel as
        // labels on a constant 1. The build info below does the same with the version.
        w.sample("cardwyn_daylog_sealed_info", 1,
                 QStringLiteral("file=\"%1\",sha256=\"%2\",chain=\"%3\"")
                     .arg(labelValue(h.fileName), labelValue(QString::fromLatin1(h.sha256)),
                          labelValue(QString::fromLatin1(h.chain))));
        w.metric("cardwyn_daylog_sealed_bytes", "gauge", "Length of the last closed day's log as sealed.",
                 double(h.bytes));
    }
    w.metric("cardwyn_lines_cut_total", "counter",
             "Lines cut at the line length bound or by a port closing mid-line.", double(f.logging.linesCut));
    w.metric("cardwyn_serve_clients", "gauge", "Clients of the line stream (--serve).", f.serveClients);
    w.family("cardwyn_build_info", "gauge", "The program's version.");
    w.sample("cardwyn_build_info", 1,
             QStringLiteral("version=\"%1\"").arg(labelValue(QStringLiteral(APP_VERSION))));
    return w.bytes();
}

// Empty means that lines reach the log. The metric cardwyn_logging and the JSON's "logging" and
// "headline" all take their answer from here, so they cannot disagree.
QString notLoggingText(const TStatusFacts &f) {
    const TLoggingLine line = loggingLine(f.logging);
    return line.warning ? line.text : QString();
}

QString lastLineText(const TStatusFacts &f) {
    if (f.lastLineAt <= 0)
        return QStringLiteral("no line received yet");
    // The age is reckoned to the snapshot's time, not to the moment of rendering.
    return QStringLiteral("last line %1, %2 ago")
        .arg(clockText(f.lastLineAt), elapsedText(f.lastLineAt, f.now));
}

QString retriesText(const TStatusFacts &f) {
    // Without a retry there is no time or reason to show, so the rest is skipped.
    if (f.retries == 0)
        return QStringLiteral("none");
    // The text grows in steps: count and time, the reason in brackets if known, then the outcome.
    // A Receiving that began before the last retry is not credited to it; the link's status text
    // is used then, and nothing is added if that is empty.
    QString text = QStringLiteral("%1, the last at %2").arg(f.retries).arg(clockText(f.lastRetryAt));
    if (!f.retryReason.isEmpty())
        text += QStringLiteral(" (") + f.retryReason + QLatin1Char(')');
    // What became of it: receiving again, or the trouble of now.
    if (f.link.state == TLinkState::Receiving && f.link.since >= f.lastRetryAt)
        text += QStringLiteral("; receiving since ") + clockText(f.link.since);
    else if (const QString now = linkStatusText(f.link, f.now); !now.isEmpty())
        text += QStringLiteral("; now: ") + now;
    return text;
}

QString coverageText(const TStatusFacts &f) {
    // The minute now running counts too, so the divisor is at least 1, even at midnight. At 06:00
    // it is 361, and 300 minutes with lines give 83%.
    const int minutes = minuteOfDay(f.now) + 1;
    const int percent = int(std::lround(100.0 * f.minutesWithLines / minutes));
    QString text = QStringLiteral("%1 of %2 minutes (%3%) hold a line")
                       .arg(f.minutesWithLines)
                       .arg(minutes)
                       .arg(percent);
    // The start time helps to explain missing minutes: those before it could not be seen by this
    // run, though a log it continued may fill some. A start on another day is given with its date,
    // as a clock time alone would be read as today's.
    if (f.startedAt > 0)
        text += QStringLiteral("; the monitor runs since ") +
                (DayCount::wholeDays(f.startedAt) == DayCount::wholeDays(f.now)
                     ? clockText(f.startedAt)
                     : DayCount::isoText(f.startedAt).replace(QLatin1Char('T'), QLatin1Char(' ')) +
                           QStringLiteral(" UTC"));
    return text;
}

// The same snapshot as an object for the status page. A time or reading that does not exist yet is
// null and its key stays, so a reader can tell "none so far" from a real 0. The 64-bit counts are
// passed as doubles, exact up to 2^53.
QJsonObject statusJson(const TStatusFacts &f) {
    const TLinkStatus &link = f.link;
    QJsonObject o;
    o[QLatin1String("version")] = QStringLiteral(APP_VERSION);
    o[QLatin1String("time")] = DayCount::isoText(f.now);
    o[QLatin1String("port")] = f.logging.port;
    o[QLatin1String("state")] = linkStateName(link.state);
    // The link's status text is empty when there is nothing to report, and the page then gets a
    // word of its own.
    const QString text = linkStatusText(link, f.now);
    o[QLatin1String("stateText")] = text.isEmpty() ? QStringLiteral("Receiving") : text;
    // The page's first line: not logging outweighs everything, as on the window.
    const QString notLogging = notLoggingText(f);
    o[QLatin1String("logging")] = notLogging.isEmpty();
    o[QLatin1String("notLogging")] = notLogging.isEmpty() ? QJsonValue() : QJsonValue(notLogging);
    o[QLatin1String("headline")] = notLogging.isEmpty() ? o.value(QLatin1String("stateText")) : notLogging;
    // The fix, PDOP and bars are the last received, not the receiver's state now.
    o[QLatin1String("stale")] = linkStale(link) || f.lastLineAt <= 0;
    o[QLatin1String("lastLineText")] = lastLineText(f);
    o[QLatin1String("since")] = link.since > 0 ? QJsonValue(DayCount::isoText(link.since)) : QJsonValue();
    o[QLatin1String("reason")] = link.reason;
    o[QLatin1String("receiving")] = link.state == TLinkState::Receiving;
    o[QLatin1String("linesReceived")] = double(f.linesReceived);
    o[QLatin1String("lastLine")] =
        f.lastLineAt > 0 ? QJsonValue(DayCount::isoText(f.lastLineAt)) : QJsonValue();
    // The same time as "lastLine", as a number for reckoning; before any line it is 0 where the
    // text form is null.
    o[QLatin1String("lastLineTimestamp")] = unixSeconds(f.lastLineAt);
    o[QLatin1String("portRetries")] = f.retries;
    o[QLatin1String("retryReason")] = f.retryReason;
    o[QLatin1String("lastRetry")] =
        f.lastRetryAt > 0 ? QJsonValue(DayCount::isoText(f.lastRetryAt)) : QJsonValue();
    o[QLatin1String("retriesText")] = retriesText(f);
    o[QLatin1String("fixMode")] = f.fixSeen ? QJsonValue(f.fixMode) : QJsonValue();
    o[QLatin1String("fix3d")] = ReceiverLines::holds3DFix(f.fixMode);
    o[QLatin1String("lockFine")] = ReceiverLines::holdsFineLock(f.fixMode);
    o[QLatin1String("pdop")] = f.pdop ? QJsonValue(*f.pdop) : QJsonValue();

    // All eight slots, numbered from 1 in the receiver's order, including those without a
    // satellite.
    QJsonArray channels;
    for (int i = 0; i < SatSlots; ++i)
        channels.append(QJsonObject{{QLatin1String("channel"), i + 1},
                                    {QLatin1String("prn"), f.channelPrn[size_t(i)]},
                                    {QLatin1String("level"), f.channelLevel[size_t(i)]}});
    o[QLatin1String("channels")] = channels;
    // The bars as the window draws them: in PRN order, empty channels left out.
    QJsonArray bars;
    // Until a view has come the array stays empty. The second bound keeps the index inside the
    // view's arrays whatever `shown` says.
    for (int i = 0; f.viewSeen && i < f.view.shown && i < SatSlots; ++i)
        bars.append(QJsonObject{{QLatin1String("prn"), f.view.labels[size_t(i)]},
                                {QLatin1String("level"), f.view.levels[size_t(i)]}});
    o[QLatin1String("bars")] = bars;
    o[QLatin1String("satellitesListed")] = f.view.shown;
    o[QLatin1String("satellitesWithSignal")] = f.view.withSignal;
    o[QLatin1String("satellitesGood")] = f.view.good;

    const TLoggingFacts &facts = f.logging;
    QJsonObject day;
    day[QLatin1String("path")] = facts.logPath;
    day[QLatin1String("name")] = f.logName;
    day[QLatin1String("bytes")] = double(QFileInfo(facts.logPath).size());
    day[QLatin1String("lastWrite")] =
        facts.lastWrite > 0 ? QJsonValue(DayCount::isoText(facts.lastWrite)) : QJsonValue();
    day[QLatin1String("writeFailures")] = double(facts.dayLog.writeFailures);
    day[QLatin1String("failure")] = facts.failure;
    day[QLatin1String("unsavedLines")] = double(facts.unsaved);
    // The logging line in full, also when it is no warning, unlike "notLogging" above, which is
    // null then.
    day[QLatin1String("logging")] = loggingLine(facts).text;
    o[QLatin1String("dayLog")] = day;
    if (facts.sealed.valid())
        o[QLatin1String("sealed")] =
            QJsonObject{{QLatin1String("file"), facts.sealed.fileName},
                        {QLatin1String("bytes"), double(facts.sealed.bytes)},
                        {QLatin1String("sha256"), QString::fromLatin1(facts.sealed.sha256)},
                        {QLatin1String("chain"), QString::fromLatin1(facts.sealed.chain)},
                        {QLatin1String("time"), QString::fromLatin1(facts.sealed.time)}};
    else
        o[QLatin1String("sealed")] = QJsonValue();
    o[QLatin1String("linesToday")] = double(facts.linesToday);
    o[QLatin1String("linesCut")] = double(f.logging.linesCut);
    o[QLatin1String("minutesWithLines")] = f.minutesWithLines;
    // Counted as in coverageText(), with the running minute included, so the two numbers give the
    // percentage of that text.
    o[QLatin1String("minutesSinceMidnight")] = minuteOfDay(f.now) + 1;
    o[QLatin1String("runningSince")] =
        f.startedAt > 0 ? QJsonValue(DayCount::isoText(f.startedAt)) : QJsonValue();
    o[QLatin1String("coverageText")] = coverageText(f);
    o[QLatin1String("serveClients")] = f.serveClients;

    // Today's events, oldest first, as addEvent() appended them.
    QJsonArray events;
    for (const TStatusEvent &e : f.events)
        events.append(QJsonObject{{QLatin1String("time"), DayCount::isoText(e.time)},
                                  {QLatin1String("event"), e.name},
                                  {QLatin1String("detail"), e.detail}});
    o[QLatin1String("events")] = events;
    // Here the key itself is missing when no event runner reports, instead of being null.
    if (f.onEvent)
        o[QLatin1String("onEvent")] = *f.onEvent;
    return o;
}

} // namespace Cardwyn
