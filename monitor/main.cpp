// Cardwyn: the Velkor TX90M signal monitor and logger.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "RegistryVariables.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Cardwyn"));
    QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
}
} // namespace

int main(int argc, char **argv) {
    // The command line is read before any window system is needed, so --help, --version
    // and a wrong option answer on a machine without a display too.
    Cardwyn::TCommandLine options;
    QString usage;
    {
        QCoreApplication parsing(argc, argv);
        describeApplication();
        options = Cardwyn::parseCommandLine(QCoreApplication::arguments());
        usage = Cardwyn::commandLineUsage(); // names the program as it was called
    }
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "Cardwyn: " << options.error << "\n\n" << usage;
        return 2;
    }
    if (options.help || options.version) {
        QTextStream out(stdout);
        if (options.version)
            out << "Cardwyn " << APP_VERSION << '\n';
        else
            out << usage;
        return 0;
    }

    TApplication app(argc, argv);
    describeApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Cardwyn"));
    RegistryVariables::initialise();

    Cardwyn::TFormOptions formOptions;
    formOptions.port = options.port;
    Cardwyn::TFormMain form(formOptions);
    // Ctrl+C or SIGTERM closes the window as Close would, so the lines since the last
    // minute mark reach the day log.
    TerminationSignals::onSignal([&form] { form.close(); });
    form.show();
    return app.exec();
}
