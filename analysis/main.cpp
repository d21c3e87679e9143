// Tessmoor: analysis of the receiver's day logs. The program itself needs only Qt Core:
// the command-line modes start at once; the window comes from a module beside it.
#include "DisplayCheck.h"
#include "ReportCommand.h"
#include "WindowModule.h"

int main(int argc, char *argv[]) {
    // --report, --csv, --days, --events, --satellites, --help and --version run without a window or display.
    Tessmoor::TCommandLine commandLine;
    if (const std::optional<int> status = Tessmoor::runCommandLine(argc, argv, &commandLine))
        return *status;

    // --png, --proof and --calendar draw offscreen: only the window needs a display.
    if (commandLine.mode != Tessmoor::TCommandLine::Png &&
        commandLine.mode != Tessmoor::TCommandLine::Proof &&
        commandLine.mode != Tessmoor::TCommandLine::Calendar) {
        if (const int status = DisplayCheck::refuseWithoutDisplay(
                argc, argv, QStringLiteral("Tessmoor"),
                QStringLiteral("Tessmoor --report, --days or --png OUT.png FILE")))
            return status;
    }
    // Beside the program when built; beside it or in <libdir>/velkor-suite/tessmoor when installed.
    using TWindowMain = int (*)(int, char *[], const Tessmoor::TCommandLine &);
    const auto windowMain = reinterpret_cast<TWindowMain>(WindowModule::load(
        argc > 0 ? argv[0] : nullptr, QStringLiteral("Tessmoor"), QStringLiteral("TessmoorWindow"),
        QStringLiteral(TESSMOOR_MODULE_DIR), "tessmoorWindowMain"));
    if (!windowMain)
        return 1;
    return windowMain(argc, argv, commandLine);
}
