#pragma once
// The events' way out, the same in the window and headless: into the status (and so the
// status page), a line on the report stream (the headless log), and a run of the
// --on-event program. Its failures are said on standard error and kept in the status.
#include "EventRunner.h"
#include "EventWatch.h"

#include <QObject>
#include <QString>

#include <cstdio>
#include <optional>

namespace Cardwyn {

class TEventAlerts : public QObject {
    Q_OBJECT
public:
    TEventAlerts(TMonitorCore &core, TStatusBoard &board, TEventTimings timings,
                 const std::optional<QString> &program, std::FILE *report, QObject *parent = nullptr);

    TEventWatch &watch() { return *FWatch; }
    TEventRunner *runner() { return FRunner; }

private:
    TEventWatch *FWatch;
    TEventRunner *FRunner = nullptr;
};

} // namespace Cardwyn
