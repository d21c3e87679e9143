/*
 * Turns the core's signals into events, said once per change of state. Each trouble has a flag
 * that is set when it is reported and cleared when its end is, so repeated signals in the same
 * state stay quiet. Silence and the two fix qualities also need a timer: each line restarts the
 * silence timer, while a quality's timer starts at the first fix line lacking it and is stopped by
 * one that holds it. New and sealed days pass straight through.
 */
#include "EventWatch.h"

#include "DayCount.h"
#include "MonitorCore.h"

#include <QList>
#include <QTimer>

#include <utility>

namespace Cardwyn {

namespace {
QString clock(double dayCount) {
    return DayCount::clockText(dayCount) + QStringLiteral(" UTC");
}
} // namespace

QString eventText(const TStatusEvent &event) {
    QString text = QStringLiteral("Event %1 at %2").arg(event.name, clock(event.time));
    if (!event.detail.isEmpty())
        text += QStringLiteral(": ") + event.detail;
    return text;
}

// Only the first name of a pair is looked up, so "silent" gives "receiving" but "receiving" gives
// an empty text. eventIsTrouble() relies on this to tell a trouble from its end.
QString troubleEnd(const QString &trouble) {
    static const QList<std::pair<QString, QString>> pairs{
        {QStringLiteral("silent"), QStringLiteral("receiving")},
        {QStringLiteral("port-lost"), QStringLiteral("port-opened")},
        {ReceiverLines::EventNo3D.toString(), ReceiverLines::Event3D.toString()},
        {ReceiverLines::EventNotFine.toString(), ReceiverLines::EventFine.toString()},
        {QStringLiteral("write-failed"), QStringLiteral("written")}};
    for (const auto &[start, end] : pairs)
        if (start == trouble)
            return end;
    return QString();
}

bool eventIsTrouble(const QString &name) {
    return !troubleEnd(name).isEmpty();
}

TEventWatch::TEventWatch(TMonitorCore &core, TEventTimings timings, QObject *parent)
    : QObject(parent), FCore(core), FTimings(timings), FSilence(new QTimer(this)) {
    FSilence->setSingleShot(true);
    FSilence->setInterval(FTimings.silentMs);
    // A port that never brings a line is silent too.
    FSilence->start();
    // The timer is single-shot and stays stopped until line() starts it again, so one long silence
    // is one event.
    connect(FSilence, &QTimer::timeout, this, [this] {
        FSilent = true;
        const double last = FCore.lastLineAt();
        emitEvent(QStringLiteral("silent"), last > 0 ? QStringLiteral("no line since %1").arg(clock(last))
                                                     : QStringLiteral("no line received yet"));
    });
    connect(&core, &TMonitorCore::OnLineBytes, this, &TEventWatch::line);
    connect(&core, &TMonitorCore::OnLine, this, [this](ReceiverLines::LineKind kind, const QString &text) {
        if (kind == ReceiverLines::LineKind::FixMode)
            fixLine(text);
    });
    for (TQuality *q : {&F3d, &FFine}) {
        q->timer = new QTimer(this);
        q->timer->setSingleShot(true);
        q->timer->setInterval(FTimings.fixMs);
        connect(q->timer, &QTimer::timeout, this, [this, q] {
            q->lost = true;
            // The detail is the newest fix line, not the one that started the timer.
            emitEvent(q->lostName, FFixLine);
        });
    }
    F3d.lostName = ReceiverLines::EventNo3D.toString();
    F3d.backName = ReceiverLines::Event3D.toString();
    FFine.lostName = ReceiverLines::EventNotFine.toString();
    FFine.backName = ReceiverLines::EventFine.toString();
    connect(&core, &TMonitorCore::OnLinkStatus, this, [this](const TLinkStatus &status) {
        // Waiting counts as lost too; the flag keeps a change between the two states from being
        // said again.
        if ((status.state == TLinkState::PortLost || status.state == TLinkState::Waiting) && !FPortLost) {
            FPortLost = true;
            emitEvent(QStringLiteral("port-lost"), linkProblemText(status));
        }
    });
    connect(&core, &TMonitorCore::OnPortOpened, this, [this](const QString &port) {
        // An opening with no loss reported before it, such as the first one, is no event.
        if (!FPortLost)
            return;
        FPortLost = false;
        emitEvent(QStringLiteral("port-opened"), port);
    });
    connect(&core, &TMonitorCore::OnLogStatus, this, [this](const QString &failure) {
        if (!failure.isEmpty() && !FWriteFailed) {
            FWriteFailed = true;
            emitEvent(QStringLiteral("write-failed"), failure);
        } else if (failure.isEmpty() && FWriteFailed) {
            FWriteFailed = false;
            emitEvent(QStringLiteral("written"), FCore.dayLog().logFilePath());
        }
    });
    connect(&core, &TMonitorCore::OnDayChange, this,
            [this](const QString &fileName) { emitEvent(QStringLiteral("new-day"), fileName); });
    connect(&core, &TMonitorCore::OnDaySealed, this,
            [this](const TSealHead &head) { emitEvent(QStringLiteral("sealed"), sealedText(head)); });
}

void TEventWatch::line() {
    FSilence->start();
    if (FSilent) {
        FSilent = false;
        emitEvent(QStringLiteral("receiving"), FCore.linkStatus().port);
    }
}

void TEventWatch::fixLine(const QString &line) {
    FFixLine = line;
    check(F3d, ReceiverLines::holds3DFix(line), line);
    check(FFine, ReceiverLines::holdsFineLock(line), line);
}

// A missing quality is reported only after fixMs with no line that holds it. A running timer is
// left alone, since restarting it at each line would put the event off while lines kept coming.
// With fixMs at 10000 and lines lacking the quality at 0, 4 and 8 s, it fires at 10 s; a line
// holding it at 9 s stops the timer and nothing is said.
void TEventWatch::check(TQuality &q, bool holds, const QString &line) {
    if (holds) {
        q.timer->stop();
        if (q.lost) {
            q.lost = false;
            emitEvent(q.backName, line);
        }
    } else if (!q.lost && !q.timer->isActive()) {
        // Counted from the first line without it.
        q.timer->start();
    }
}

void TEventWatch::emitEvent(const QString &name, const QString &detail) {
    Q_EMIT OnEvent(TStatusEvent{UtcNow(), name, detail});
}

} // namespace Cardwyn
