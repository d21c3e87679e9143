// The window half of Cardwyn, loaded by the program only when a window is asked for, so the
// headless logger never loads the window system's libraries.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "EventReport.h"
#include "LogFolderChoice.h"
#include "MonitorServices.h"
#include "RegistryVariables.h"
#include "TerminationSignals.h"

#include <QDir>
#include <QStandardPaths>

extern "C" Q_DECL_EXPORT int cardwynWindowMain(int argc, char *argv[], const Cardwyn::TCommandLine &options) {
    TApplication app(argc, argv);
    // No display name: Qt would add it to the window's caption, which is fixed.
    TApplication::setApplicationName(QStringLiteral("Cardwyn"));
    TApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    RegistryVariables::initialise();

    Cardwyn::TFormOptions formOptions;
    formOptions.port = options.port;
    formOptions.logFolder = options.logDir;
    formOptions.timings = Cardwyn::monitorTimings(options);
#ifdef Q_OS_WIN
    // Started from Program Files, say: the user's Documents\Cardwyn instead, said on the logging line.
    const Cardwyn::TLogFolderChoice choice =
        Cardwyn::chooseLogFolder(options.logDir, QDir::currentPath(),
                                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    formOptions.logFolder = choice.folder;
    formOptions.logFolderNote = choice.note;
#endif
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
