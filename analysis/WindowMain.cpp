// The window half of Tessmoor, loaded by the program only when a window or a picture is
// asked for, so that the command-line modes never load the window system's libraries.
#include "ErrorBox.h"
#include "PngExport.h"
#include "TessmoorForm.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int tessmoorWindowMain(int argc, char *argv[]) {
    // --png draws the window's picture without a display.
    if (const std::optional<int> status = Tessmoor::runPngCommandLine(argc, argv))
        return *status;

    // Window mode: no option, or a first argument naming the data folder.
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Tessmoor"));
    Tessmoor::TFormMain form;
    form.show();
    return app.exec();
}
