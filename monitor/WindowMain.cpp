// The window half of Cardwyn, loaded by the program only when a window is asked for, so the
// headless logger never loads the window system's libraries.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "EventReport.h"
#include "MonitorServices.h"
#include "RegistryVariables.h"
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
    Cardwyn::TMonitorServices services(form.core(), options, nullptr);
    if (QString error; !services.start(&error)) {
        EventReport::say(stderr, EventReport::TPriority::Error, error);
        return 2;
    }
    // The events show in the status line too.
    QObject::connect(&services.alerts().watch(), &Cardwyn::TEventWatch::OnEvent, &form,
                     [&form](const Cardwyn::TStatusEvent &event) { form.noteEvent(event); });
    // Ctrl+C or SIGTERM closes the window as Close would, so the lines since the last
    // minute mark reach the day log; a failed last write does not keep it waiting.
    TerminationSignals::onSignal([&form] { form.terminate(); });
    form.show();
    return app.exec();
}
