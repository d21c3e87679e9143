#pragma once
// What a box without a screen shows of itself: the monitor's state gathered from the core's
// signals, as Prometheus metrics and as one JSON object for the status page. No widget and
// no network here; TStatusServer serves what this class writes.
#include "DayCount.h"
#include "LinkStatus.h"
#include "LoggingLine.h"
#include "SatelliteDisplay.h"
#include "StatusSnapshot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <array>
#include <bitset>
#include <functional>
#include <optional>

class TTimer;

namespace Cardwyn {

class TMonitorCore;

// One event of the day, as the status and the event commands name it.
struct TStatusEvent {
    double time = 0; // day count
    QString name;    // "silent", "port-lost", ...
    QString detail;
};

// Everything the status page and the metrics show, copied out of the monitor at one moment.
// Plain values only, so the status server's thread can write its answers from a copy while
// the monitor goes on receiving.
struct TStatusFacts {
    double now = 0; // day count
    TLinkStatus link;
    qint64 linesReceived = 0;
    double lastLineAt = 0;
    int retries = 0;
    QString retryReason;
    double lastRetryAt = 0; // day count of the last retry; 0 before any
    QString fixMode;
    bool fixSeen = false;
    std::optional<int> pdop;
    std::array<QString, SatSlots> channelPrn;
    std::array<int, SatSlots> channelLevel{};
    TSatelliteView view;
    bool viewSeen = false;
    TLoggingFacts logging;
    QString logName;
    // Minutes of today's day log that hold a line, those loaded at start included.
    int minutesWithLines = 0;
    double startedAt = 0; // day count: when the monitor started
    int serveClients = 0;
    QList<TStatusEvent> events;         // today's
    std::optional<QJsonObject> onEvent; // none without --on-event
};

// The Prometheus text format 0.0.4. The receiver's gauges (fix, lock, PDOP, satellites,
// signal levels) are left out while no lines arrive: they are not current then.
QByteArray metricsText(const TStatusFacts &facts);
// "NOT LOGGING: reason" while received lines do not reach the disk; empty otherwise.
QString notLoggingText(const TStatusFacts &facts);
// How old the receiver's state is: "last line 17:20:31 UTC, 4 min ago", or "no line received yet".
QString lastLineText(const TStatusFacts &facts);
// The retries and what became of them: "3, the last at 10:23:19 UTC (Receiver silent since
// 10:23:17 UTC); receiving since 10:24:02 UTC", or "none".
QString retriesText(const TStatusFacts &facts);
// "412 of 1020 minutes (40%) hold a line; the monitor runs since 05:12:03 UTC".
QString coverageText(const TStatusFacts &facts);
// The minutes of the day that hold a time line among a day log's bytes (CR LF ended lines).
std::bitset<1440> timeLineMinutes(const QList<QByteArrayView> &blocks);
// The status page's data.
QJsonObject statusJson(const TStatusFacts &facts);

class TStatusBoard : public QObject {
    Q_OBJECT
public:
    // Today's events kept for the status: the oldest go first.
    static constexpr int MaxEvents = 200;

    explicit TStatusBoard(TMonitorCore &core, QObject *parent = nullptr);

    // The line server's client count (--serve); 0 without one.
    void setServeClients(std::function<int()> count) { FServeClients = std::move(count); }
    // Shown in the status: the event program's last failure, and runs dropped from its queue.
    void setEventRunner(std::function<QJsonObject()> facts) { FEventRunner = std::move(facts); }
    void addEvent(const TStatusEvent &event);

    // The state at `now` (a day count). Cheap: metricsText and statusJson write the answers
    // from it, in the status server's thread.
    TStatusFacts facts(double now) const;

    // The state for other threads, published from here on after every change (once per pass
    // of the event loop) and every PublishIntervalMs besides, so its age says whether the
    // monitor's thread still runs.
    static constexpr int PublishIntervalMs = 250;
    void startPublishing();
    const TStatusSnapshot &snapshot() const { return FSnapshot; }

    // The last readable PDOP below 11 (columns 13-14 of a PDOP line), if any.
    static std::optional<int> readPdop(QStringView line);

    qint64 linesReceived() const { return FLinesReceived; }
    const QList<TStatusEvent> &events() const { return FEvents; }

private:
    void lineReceived();
    // Something shown changed: published once the event loop comes round.
    void changed();
    void publish();
    void startDay(int day);
    // The minutes of the time lines the day log held when it was opened for `day`.
    void markLoadedMinutes(int day);

    TMonitorCore &FCore;
    std::function<int()> FServeClients;
    std::function<QJsonObject()> FEventRunner;
    qint64 FLinesReceived = 0;
    QString FFixMode;
    bool FFixSeen = false;
    std::optional<int> FPdop;
    TSatelliteView FView;
    bool FViewSeen = false;
    // The UTC day the coverage and events below are of, and the minutes of it with a line.
    int FDay = 0;
    std::bitset<1440> FMinutes;
    double FStartedAt = 0;
    QList<TStatusEvent> FEvents;
    TStatusSnapshot FSnapshot;
    TTimer *FPublishSoon = nullptr;
    TTimer *FPublishTick = nullptr;
};

// Day count to Unix time in seconds, to the millisecond; 0 for none (a day count of 0).
double unixSeconds(double dayCount);
// The link state's short name: "receiving", "silent", "port-lost", ...
QString linkStateName(TLinkState state);

} // namespace Cardwyn

Q_DECLARE_METATYPE(Cardwyn::TStatusEvent)
