#include "ParentConsole.h"

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

namespace ParentConsole {

void attach() {
#ifdef Q_OS_WIN
    // Joined also when the output goes to a file or pipe: Ctrl-C and the console's close
    // then reach the program (TerminationSignals) instead of leaving it running unseen.
    // Started from the desktop there is no parent console, and nothing changes.
    const DWORD output = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE));
    const DWORD error = GetFileType(GetStdHandle(STD_ERROR_HANDLE));
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // None, or a console's own (passed on by the .com front): the console joined now. A file
    // or pipe stays as it is.
    const auto toConsole = [](DWORD type) { return type == FILE_TYPE_UNKNOWN || type == FILE_TYPE_CHAR; };
    if (toConsole(output))
        std::freopen("CONOUT$", "w", stdout);
    if (toConsole(error))
        std::freopen("CONOUT$", "w", stderr);
#endif
}

} // namespace ParentConsole
