// The window half of Corvaine, loaded by the program only when a window is asked for, so the
// headless replay never loads the window system's libraries.
#include "CorvaineForm.h"
#include "CorvaineOptions.h"
#include "ErrorBox.h"
#include "TerminationSignals.h"

#include <QPushButton>
#include <QTimer>

extern "C" Q_DECL_EXPORT int corvaineWindowMain(int argc, char *argv[],
                                                const Corvaine::TCorvaineOptions &options) {
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Corvaine"));
    TApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    TApplication::setApplicationDisplayName(QStringLiteral("Velkor Emulator"));

    Corvaine::TFormCorvaine form(options);
    // Ctrl+C or SIGTERM: closed as Close would, and ended even while a modal box (a port
    // error after Send) waits for a person who may not be there; exit() ends that box's
    // loop too, where a close alone would leave the program waiting forever.
    TerminationSignals::onSignal([&form] {
        form.close();
        QCoreApplication::exit(0);
    });
    form.show();
    if (options.sendAtStart)
        QTimer::singleShot(0, form.ButtonSend, &QPushButton::click);
    return app.exec();
}
