// Cardwyn: the Velkor TX90M signal monitor and logger.
#include "CardwynForm.h"
#include "CommandLine.h"
#include "ErrorBox.h"
#include "RegistryVariables.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstring>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>
#endif

namespace {
// --help and --version answer without a display, before any window system is needed.
bool asksForText(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--version"))
            return true;
    return false;
}

#ifdef Q_OS_UNIX
// A terminal's Ctrl+C or the session's SIGTERM closes the window as the Close button would,
// so the lines since the last minute mark reach the day log.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void closeOnSignals(QWidget &window) {
    if (::pipe(signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        window.close();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
#endif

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
#ifdef Q_OS_UNIX
    closeOnSignals(form);
#endif
    form.show();
    return app.exec();
}
