// The window half of Tessmoor, loaded by the program only when a window or a picture is
// asked for, so that the command-line modes never load the window system's libraries.
#include "ErrorBox.h"
#include "PngExport.h"
#include "ProofReport.h"
#include "ReportCommand.h"
#include "TessmoorForm.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int tessmoorWindowMain(int argc, char *argv[],
                                                const Tessmoor::TCommandLine &commandLine) {
    // --png draws the window's picture without a display.
    if (commandLine.mode == Tessmoor::TCommandLine::Png)
        return Tessmoor::runPngCommand(argc, argv, commandLine.pngOut, commandLine.files,
                                       commandLine.pngSize);

    // --proof writes its PDF without a display too.
    if (commandLine.mode == Tessmoor::TCommandLine::Proof)
        return Tessmoor::runProofCommand(argc, argv, commandLine.proofOut, commandLine.title,
                                         commandLine.files);

    if (commandLine.mode == Tessmoor::TCommandLine::Calendar)
        return Tessmoor::runCalendarCommand(argc, argv, commandLine.pngOut, commandLine.files,
                                            commandLine.sizeGiven ? std::optional<QSize>(commandLine.pngSize)
                                                                  : std::nullopt);

    // Window mode: no option, or a first argument naming the data folder.
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Tessmoor"));
    Tessmoor::TFormMain form;
    form.show();
    return app.exec();
}
