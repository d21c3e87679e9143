/*
 * Keeps a windowless run's event loop alive or ends it in order. notify catches what event
 * handlers throw: an EError is reported and the loop goes on, while anything else becomes a queued
 * fault. Signals and faults both end through the function given to onEnd, and FEnded lets it run
 * once at most.
 */
#include "ConsoleApplication.h"

#include "Errors.h"
#include "EventReport.h"
#include "TerminationSignals.h"

#include <QMetaObject>

#include <exception>

TConsoleApplication::TConsoleApplication(int &argc, char **argv, const QString &program)
    : QCoreApplication(argc, argv) {
    setApplicationName(program);
    setApplicationVersion(QStringLiteral(APP_VERSION));
    EventReport::routeQtMessages();
}

void TConsoleApplication::onEnd(std::function<int()> end) {
    FEnd = std::move(end);
    TerminationSignals::onSignal([this] { this->end(); });
}

void TConsoleApplication::end() {
    if (!FEnded) {
        FEnded = true;
        try {
            FStatus = FEnd ? FEnd() : 0;
        } catch (...) {
            // Said by notify; the run ends all the same.
            FStatus = FaultStatus;
            // The loop is told to stop before the exception travels on, because notify only
            // reports an EError and the run would otherwise continue with its end already spent.
            exit(FStatus);
            throw;
        }
    }
    exit(FStatus);
}

bool TConsoleApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const EError &e) {
        EventReport::say(stderr, EventReport::TPriority::Error,
                         QStringLiteral("%1 (that step was given up)").arg(e.message()));
    } catch (const std::exception &e) {
        fault(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fault(QStringLiteral("an exception of unknown type"));
    }
    return false;
}

void TConsoleApplication::fault(const QString &what) {
    EventReport::say(stderr, EventReport::TPriority::Error,
                     QStringLiteral("fault of the program: %1; the run ends in order, exit status %2")
                         .arg(what)
                         .arg(FaultStatus));
    // Queued, so the ending runs from this object's own event loop after the failing handler has
    // unwound, even when the fault came from another thread.
    QMetaObject::invokeMethod(
        this, [this] { endByFault(); }, Qt::QueuedConnection);
}

void TConsoleApplication::endByFault() {
    // A fault in the end itself, or a second one, ends the loop at once.
    if (!FEnded) {
        FEnded = true;
        if (FEnd)
            FEnd();
    }
    FStatus = FaultStatus;
    exit(FStatus);
}
