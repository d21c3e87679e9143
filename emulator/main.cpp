// Corvaine: replays a captured receiver output over a serial port.
#include "CommandLine.h"
#include "CommandLineExit.h"
#include "CorvaineForm.h"
#include "DisplayCheck.h"
#include "ErrorBox.h"
#include "HeadlessReplay.h"
#include "ParentConsole.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {
void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Corvaine"));
    QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
}
} // namespace

int main(int argc, char *argv[]) {
    ParentConsole::attach();
    // The command line is read before any window system is needed, so --help and a wrong
    // option answer on a machine without a display too.
    Corvaine::TCommandLine commandLine;
    {
        QCoreApplication parsing(argc, argv);
        describeApplication();
        commandLine = Corvaine::parseCommandLine(QCoreApplication::arguments());
    }
    const QString program = QStringLiteral("Corvaine");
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
        QCoreApplication app(argc, argv);
        describeApplication();
        Corvaine::THeadlessReplay headless(commandLine.options);
        // Ctrl+C or SIGTERM: sending stops, the port closes, and the end is said.
        TerminationSignals::onSignal([&headless] {
            headless.stop();
            QCoreApplication::exit(0);
        });
        QObject::connect(&headless, &Corvaine::THeadlessReplay::OnFinished, &app,
                         [](int exitCode) { QCoreApplication::exit(exitCode); });
        if (!headless.start())
            return 1;
        return app.exec();
    }

    if (const int status = DisplayCheck::refuseWithoutDisplay(argc, argv, QStringLiteral("Corvaine"),
                                                              QStringLiteral("Corvaine --headless")))
        return status;
    TApplication app(argc, argv);
    describeApplication();
    TApplication::setApplicationDisplayName(QStringLiteral("Velkor Emulator"));

    Corvaine::TFormCorvaine form(commandLine.options);
    // Ctrl+C or SIGTERM: closed as Close would, and ended even while a modal box (a port
    // error after Send) waits for a person who may not be there; exit() ends that box's
    // loop too, where a close alone would leave the program waiting forever.
    TerminationSignals::onSignal([&form] {
        form.close();
        QCoreApplication::exit(0);
    });
    form.show();
    if (commandLine.options.sendAtStart)
        QTimer::singleShot(0, form.ButtonSend, &QPushButton::click);
    return app.exec();
}
