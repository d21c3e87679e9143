// The window half of Cardwyn, loaded by the program only when a window is asked for, so the
// headless logger never loads the window system's libraries.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "EventAlerts.h"
#include "EventReport.h"
#include "LineServer.h"
#include "LineSharing.h"
#include "RegistryVariables.h"
#include "StatusBoard.h"
#include "StatusServer.h"
#include "TerminationSignals.h"

extern "C" Q_DECL_EXPORT int cardwynWindowMain(int argc, char *argv[], const Cardwyn::TCommandLine &options) {
    TApplication app(argc, argv);
    // No display name: Qt would add it to the window's caption, which is fixed.
    TApplication::setApplicationName(QStringLiteral("Cardwyn"));
    TApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    RegistryVariables::initialise();

    Cardwyn::TFormOptions formOptions;
    formOptions.port = options.port;
    formOptions.logFolder = options.logDir;
    Cardwyn::TFormMain form(formOptions);
    TLineServer lineServer;
    if (options.serve) {
        QString error;
        if (!Cardwyn::startLineSharing(lineServer, *options.serve, *form.core().ComDataPacket, nullptr,
                                       &error)) {
            EventReport::say(stderr, EventReport::TPriority::Error, error);
            return 2;
        }
    }
    Cardwyn::TStatusBoard board(form.core());
    board.setServeClients([&lineServer] { return lineServer.clientCount(); });
    Cardwyn::TEventTimings eventTimings;
    eventTimings.silentMs = options.silentAfterSeconds * 1000;
    Cardwyn::TEventAlerts alerts(form.core(), board, eventTimings, options.onEvent, nullptr);
    Cardwyn::TStatusServer statusServer(board);
    if (options.http) {
        QString error;
        if (!Cardwyn::startStatusServer(statusServer, *options.http, nullptr, &error)) {
            EventReport::say(stderr, EventReport::TPriority::Error, error);
            return 2;
        }
    }
    // The events show in the status line too.
    QObject::connect(&alerts.watch(), &Cardwyn::TEventWatch::OnEvent, &form,
                     [&form](const Cardwyn::TStatusEvent &event) {
                         form.noteEvent(Cardwyn::eventText(event), Cardwyn::eventIsTrouble(event.name));
                     });
    // Ctrl+C or SIGTERM closes the window as Close would, so the lines since the last
    // minute mark reach the day log; a failed last write does not keep it waiting.
    TerminationSignals::onSignal([&form] { form.terminate(); });
    form.show();
    return app.exec();
}
