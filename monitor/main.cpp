// Cardwyn: the Velkor TX90M signal monitor and logger.
#include "CommandLine.h"
#include "CommandLineExit.h"
#include "ConsoleApplication.h"
#include "DisplayCheck.h"
#include "EventReport.h"
#include "HeadlessLogger.h"
#include "MonitorServices.h"
#include "ParentConsole.h"
#include "RegistryVariables.h"
#include "WindowModule.h"
#include "WindowsService.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// How long the end waits for the event program: well within a service manager's stop time.
constexpr int DrainMs = 10000;

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Cardwyn"));
    QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
}

// The same monitor without a window: no window system is touched, so it runs on a box
// without a display.
int runHeadless(const Cardwyn::TCommandLine &options, int &argc, char **argv) {
    TConsoleApplication app(argc, argv, QStringLiteral("Cardwyn"));
    RegistryVariables::initialise();
    Cardwyn::TMonitorOptions monitorOptions;
    monitorOptions.port = options.port;
    monitorOptions.logFolder = options.logDir;
    monitorOptions.timings = Cardwyn::monitorTimings(options);
    Cardwyn::THeadlessLogger logger(monitorOptions);
    Cardwyn::TMonitorServices services(logger.core(), options, stderr);
    if (QString error; !services.start(&error)) {
        EventReport::say(stderr, EventReport::TPriority::Error, error);
        return 2;
    }
    // Ctrl+C, SIGTERM or a fault: the last write, then the end; its status says whether it worked.
    const int drainMs = Cardwyn::inTicks(DrainMs, options);
    app.onEnd([&logger, &services, drainMs] {
        const int status = logger.stop();
        // The closed day's "sealed" event reaches --on-event before the end, or its digest
        // would go nowhere.
        if (Cardwyn::TEventRunner *runner = services.alerts().runner())
            runner->drain(drainMs);
        return status;
    });
    // Another monitor writes this folder's day logs: status 3, as the usage errors have 2.
    if (!logger.start())
        return 3;
    return app.exec();
}
} // namespace

int main(int argc, char **argv) {
    ParentConsole::attach();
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
    if (!options.error.isEmpty())
        return CommandLineExit::usageError(QStringLiteral("Cardwyn"), options.error);
    if (options.version)
        return CommandLineExit::printVersion(QStringLiteral("Cardwyn"));
    if (options.help)
        return CommandLineExit::printHelp(usage);

    if (options.headless)
        return runHeadless(options, argc, argv);
#ifdef Q_OS_WIN
    if (options.installService || options.removeService) {
        QCoreApplication app(argc, argv);
        describeApplication();
        return options.installService
                   ? Cardwyn::WindowsService::install(
                         *options.installService,
                         Cardwyn::WindowsService::serviceArguments(QCoreApplication::arguments()))
                   : Cardwyn::WindowsService::remove(*options.removeService);
    }
    if (options.service) {
        // Not the working folder (System32) but one of the machine's own, per port.
        Cardwyn::TCommandLine serviceOptions = options;
        if (serviceOptions.logDir.isEmpty()) {
            serviceOptions.logDir = QDir::fromNativeSeparators(Cardwyn::WindowsService::logFolder(
                qEnvironmentVariable("ProgramData", QStringLiteral("C:/ProgramData")),
                options.port.value_or(QStringLiteral("stored-port"))));
            QDir().mkpath(serviceOptions.logDir);
        }
        Cardwyn::WindowsService::reportToEventLog();
        return Cardwyn::WindowsService::run(
            Cardwyn::WindowsService::serviceName(options.port.value_or(QStringLiteral("stored-port"))),
            [&] { return runHeadless(serviceOptions, argc, argv); });
    }
#endif

    if (const int status = DisplayCheck::refuseWithoutDisplay(argc, argv, QStringLiteral("Cardwyn"),
                                                              QStringLiteral("Cardwyn --headless")))
        return status;
    // The window comes from a module beside the program (or in <libdir>/velkor-suite/cardwyn when installed).
    using TWindowMain = int (*)(int, char *[], const Cardwyn::TCommandLine &);
    const auto windowMain = reinterpret_cast<TWindowMain>(WindowModule::load(
        argc > 0 ? argv[0] : nullptr, QStringLiteral("Cardwyn"), QStringLiteral("CardwynWindow"),
        QStringLiteral(CARDWYN_MODULE_DIR), "cardwynWindowMain"));
    if (!windowMain)
        return 1;
    return windowMain(argc, argv, options);
}
