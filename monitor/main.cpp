// Cardwyn: the Velkor TX90M signal monitor and logger.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "HeadlessLogger.h"
#include "LineServer.h"
#include "LineSharing.h"
#include "RegistryVariables.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Cardwyn"));
    QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
}

// --serve: false, after saying why, when the address cannot be used.
bool shareLines(TLineServer &server, const QString &addressPort, TComDataPacket &packets, std::FILE *report) {
    QString error;
    if (Cardwyn::startLineSharing(server, addressPort, packets, report, &error))
        return true;
    QTextStream(stderr) << "Cardwyn: " << error << '\n';
    return false;
}

// The same monitor without a window: no window system is touched, so it runs on a box
// without a display.
int runHeadless(const Cardwyn::TCommandLine &options, int &argc, char **argv) {
    Cardwyn::THeadlessApplication app(argc, argv);
    describeApplication();
    RegistryVariables::initialise();
    Cardwyn::TMonitorOptions monitorOptions;
    monitorOptions.port = options.port;
    monitorOptions.logFolder = options.logDir;
    Cardwyn::THeadlessLogger logger(monitorOptions);
    TLineServer lineServer;
    if (options.serve && !shareLines(lineServer, *options.serve, *logger.core().ComDataPacket, stderr))
        return 2;
    // Ctrl+C or SIGTERM: the last write, then the end; its status says whether it worked.
    TerminationSignals::onSignal([&logger] { QCoreApplication::exit(logger.stop()); });
    // Another monitor writes this folder's day logs: status 3, as the usage errors have 2.
    if (!logger.start())
        return 3;
    return app.exec();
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

    if (options.headless)
        return runHeadless(options, argc, argv);

    TApplication app(argc, argv);
    // No display name: Qt would add it to the window's caption, which is fixed.
    describeApplication();
    RegistryVariables::initialise();

    Cardwyn::TFormOptions formOptions;
    formOptions.port = options.port;
    formOptions.logFolder = options.logDir;
    Cardwyn::TFormMain form(formOptions);
    TLineServer lineServer;
    if (options.serve && !shareLines(lineServer, *options.serve, *form.core().ComDataPacket, nullptr))
        return 2;
    // Ctrl+C or SIGTERM closes the window as Close would, so the lines since the last
    // minute mark reach the day log; a failed last write does not keep it waiting.
    TerminationSignals::onSignal([&form] { form.terminate(); });
    form.show();
    return app.exec();
}
