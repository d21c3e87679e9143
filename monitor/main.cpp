// Cardwyn: the Velkor TX90M signal monitor and logger.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "RegistryVariables.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstring>


namespace {
// --help and --version answer without a display, before any window system is needed.
bool asksForText(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--version"))
            return true;
    return false;
}


void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Cardwyn"));
    QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
}
} // namespace

int main(int argc, char **argv) {
    if (asksForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        describeApplication();
        const Cardwyn::TCommandLine options = Cardwyn::parseCommandLine(app.arguments());
        QTextStream out(stdout);
        if (options.version)
            out << "Cardwyn " << APP_VERSION << '\n';
        else
            out << Cardwyn::commandLineUsage();
        return 0;
    }

    TApplication app(argc, argv);
    describeApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Cardwyn"));
    RegistryVariables::initialise();

    // Qt's own options (-platform and the like) are gone from the arguments by now.
    const Cardwyn::TCommandLine options = Cardwyn::parseCommandLine(app.arguments());
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "Cardwyn: " << options.error << "\n\n" << Cardwyn::commandLineUsage();
        return 2;
    }

    Cardwyn::TFormOptions formOptions;
    formOptions.port = options.port;
    Cardwyn::TFormMain form(formOptions);
    // Ctrl+C or SIGTERM closes the window as Close would, so the lines since the last
    // minute mark reach the day log.
    TerminationSignals::onSignal([&form] { form.close(); });
    form.show();
    return app.exec();
}
