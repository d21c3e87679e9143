#pragma once
// The events a person wants to hear of, from the core's signals: "silent" (no line for the
// silence time) and "receiving" after it; "port-lost" and "port-opened" after it; "no-3d"
// (no "3D" in the fix-and-mode lines for the fix time) and "3d" after it; "not-fine" and
// "fine" the same for the lock mode ("Control" counts as fine); "write-failed" and
// "written" after it; "new-day"; "sealed" when a day is closed, with its seal's digests in the
// detail (so they can be sent away). Each trouble is said once, and its end once. No widget.
#include "ReceiverLines.h"
#include "StatusBoard.h"

#include <QObject>
#include <QString>

class QTimer;

namespace Cardwyn {

class TMonitorCore;

struct TEventTimings {
    // No line for this long: "silent".
    int silentMs = 60000;
    // No 3D fix (no fine lock) in the fix-and-mode lines for this long.
    int fixMs = ReceiverLines::QualityLossSeconds * 1000;
};

class TEventWatch : public QObject {
    Q_OBJECT
public:
    TEventWatch(TMonitorCore &core, TEventTimings timings = {}, QObject *parent = nullptr);

Q_SIGNALS:
    void OnEvent(const TStatusEvent &event);

private:
    // A watched quality of the fix-and-mode lines: lost once it has been missing for the fix
    // time, back with the first line that holds it again.
    struct TQuality {
        QTimer *timer = nullptr;
        bool lost = false;
        QString lostName, backName;
    };
    void line();
    void fixLine(const QString &line);
    void check(TQuality &quality, bool holds, const QString &line);
    void emitEvent(const QString &name, const QString &detail);

    TMonitorCore &FCore;
    TEventTimings FTimings;
    QTimer *FSilence;
    bool FSilent = false;
    bool FPortLost = false;
    bool FWriteFailed = false;
    QString FFixLine;
    TQuality F3d, FFine;
};

// One line for the headless log and the window's status line: "no-3d at 12:01:07 UTC: ...".
QString eventText(const TStatusEvent &event);
// The event that ends `trouble` ("receiving" for "silent"); empty for an event that is no trouble.
QString troubleEnd(const QString &trouble);
// The event says something is wrong (its pair says it ended).
bool eventIsTrouble(const QString &name);

} // namespace Cardwyn
