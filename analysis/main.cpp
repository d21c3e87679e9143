// Tessmoor: analysis of the receiver's day logs.
#include "ReportCommand.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    // --report, --csv and --help run without a window or display.
    if (const std::optional<int> status = Tessmoor::runCommandLine(argc, argv))
        return *status;

    // Window mode: no option, or a first argument naming the data folder.
    std::fputs("Tessmoor: the window is not built yet; see Tessmoor --help for the report modes.\n", stderr);
    return 0;
}
