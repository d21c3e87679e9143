/*
 * Attaches to the parent's console before reopening stdout and stderr, because CONOUT$ names the
 * console the process is attached to.
 */
#include "ParentConsole.h"

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

namespace ParentConsole {

void attach() {
#ifdef Q_OS_WIN
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN &&
        AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

} // namespace ParentConsole
