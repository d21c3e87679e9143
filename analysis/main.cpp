// Tessmoor: analysis of the receiver's day logs.
#include "ErrorBox.h"
#include "PngExport.h"
#include "ReportCommand.h"
#include "TessmoorForm.h"

int main(int argc, char *argv[]) {
    // --report, --csv and --help run without a window or display.
    if (const std::optional<int> status = Tessmoor::runCommandLine(argc, argv))
        return *status;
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
