/*
 * Passes each event of the watch it owns to the status board, then to the report stream if there
 * is one, then to the runner if a program was given. The runner's failures go to standard error as
 * warnings, and the board reads its counters through a callback.
 */
#include "EventAlerts.h"

#include "EventReport.h"
#include "MonitorCore.h"

namespace Cardwyn {

namespace {
// Matches whole event names. An event not listed here, such as "silent", gets its own line on the
// report stream.
bool saidByTheLog(const QString &event) {
    static const QStringList said{QStringLiteral("port-lost"), QStringLiteral("port-opened"),
                                  QStringLiteral("receiving"), QStringLiteral("write-failed"),
                                  QStringLiteral("written"),   QStringLiteral("new-day"),
                                  QStringLiteral("sealed")};
    return said.contains(event);
}
} // namespace

TEventAlerts::TEventAlerts(TMonitorCore &core, TStatusBoard &board, TEventTimings timings,
                           const std::optional<QString> &program, std::FILE *report, QObject *parent)
    : QObject(parent), FWatch(new TEventWatch(core, timings, this)) {
    if (program) {
        FRunner = new TEventRunner(*program, TEventRunner::DefaultLimitMs, this);
        connect(FRunner, &TEventRunner::OnFailure, this, [](const QString &message) {
            EventReport::say(stderr, EventReport::TPriority::Warning, message);
        });
        board.setEventRunner([runner = FRunner] { return runner->facts(); });
    }
    // `core` and `board` are captured by reference, so both must live as long as the watch can
    // send events.
    connect(FWatch, &TEventWatch::OnEvent, this, [this, &core, &board, report](const TStatusEvent &event) {
        board.addEvent(event);
        // The headless log says these in its own words already (port, receiving, writes, new
        // day, the sealed day): each once, not again as an event.
        if (report && !saidByTheLog(event.name))
            EventReport::say(report,
                             eventIsTrouble(event.name) ? EventReport::TPriority::Warning
                                                        : EventReport::TPriority::Info,
                             eventText(event));
        // When the link status names no port, the port from the logging facts is handed to the
        // program instead.
        if (FRunner)
            FRunner->run(event, core.linkStatus().port.isEmpty() ? core.loggingFacts().port
                                                                 : core.linkStatus().port);
    });
}

} // namespace Cardwyn
