// Corvaine: replays a captured receiver output over a serial port. The program itself needs
// Qt Core, Serial Port and Network only: the headless replay runs on a box without the window
// system's libraries; the window comes from a module beside it.
#include "CommandLine.h"
#include "CommandLineExit.h"
#include "ConsoleApplication.h"
#include "DisplayCheck.h"
#include "HeadlessReplay.h"
#include "ParentConsole.h"
#include "WindowModule.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    ParentConsole::attach();
    const QString program = QStringLiteral("Corvaine");
    // The command line is read before any window system is needed, so --help and a wrong
    // option answer on a machine without a display too.
    Corvaine::TCommandLine commandLine;
    {
        QCoreApplication parsing(argc, argv);
        QCoreApplication::setApplicationName(program);
        QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
        commandLine = Corvaine::parseCommandLine(QCoreApplication::arguments());
    }
    switch (commandLine.action) {
    case Corvaine::TCommandLine::ShowHelp:
        return CommandLineExit::printHelp(commandLine.helpText);
    case Corvaine::TCommandLine::ShowVersion:
        return CommandLineExit::printVersion(program);
    case Corvaine::TCommandLine::Fail:
        return CommandLineExit::usageError(program, commandLine.error);
    case Corvaine::TCommandLine::Run:
        break;
    }
    // The default capture may be missing (the window then shows an empty list), but a file
    // the user named and that cannot be replayed would only send nothing without a word.
    if (commandLine.options.replayFileGiven) {
        const QString problem = Corvaine::replayFileProblem(commandLine.options.replayFile);
        if (!problem.isEmpty())
            return CommandLineExit::usageError(program, problem);
    }

    if (commandLine.options.headless) {
        // No window system is touched: the program runs on a box without a display.
        TConsoleApplication app(argc, argv, program);
        Corvaine::THeadlessReplay headless(commandLine.options);
        // Ctrl+C, SIGTERM or a fault: sending stops, the port closes, and the end is said.
        app.onEnd([&headless] {
            headless.stop();
            return 0;
        });
        QObject::connect(&headless, &Corvaine::THeadlessReplay::OnFinished, &app,
                         [](int exitCode) { QCoreApplication::exit(exitCode); });
        if (!headless.start())
            return 1;
        return app.exec();
    }

    if (const int status =
            DisplayCheck::refuseWithoutDisplay(argc, argv, program, QStringLiteral("Corvaine --headless")))
        return status;
    // The window comes from a module beside the program (or in <libdir>/velkor-suite/corvaine when
    // installed).
    using TWindowMain = int (*)(int, char *[], const Corvaine::TCorvaineOptions &);
    const auto windowMain = reinterpret_cast<TWindowMain>(
        WindowModule::load(argc > 0 ? argv[0] : nullptr, program, QStringLiteral("CorvaineWindow"),
                           QStringLiteral(CORVAINE_MODULE_DIR), "corvaineWindowMain"));
    if (!windowMain)
        return 1;
    return windowMain(argc, argv, commandLine.options);
}
