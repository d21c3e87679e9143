/* console-event: does to a running program's console what a person at it would, for
 * scripts/windows-e2e under wine:
 *   console-event IMAGE c       Ctrl-C in the console of the process named IMAGE
 *   console-event IMAGE break   Ctrl-Break there
 *   console-event IMAGE close   the console window's close button (WM_CLOSE to that window)
 *   console-event IMAGE wm-close  WM_CLOSE to the process's own top-level windows, as taskkill
 *                               without /F sends it, hidden ones too
 * Exit status 0 when the event was sent, 1 otherwise (the reason on standard error). */
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <tlhelp32.h>

static DWORD findProcess(const char *image) {
    PROCESSENTRY32 entry;
    DWORD found = 0;
    HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (all == INVALID_HANDLE_VALUE)
        return 0;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(all, &entry); more; more = Process32Next(all, &entry))
        if (_stricmp(entry.szExeFile, image) == 0)
            found = entry.th32ProcessID;
    CloseHandle(all);
    return found;
}

static DWORD target;
static int closed;

static BOOL CALLBACK closeWindow(HWND window, LPARAM unused) {
    DWORD owner = 0;
    (void)unused;
    GetWindowThreadProcessId(window, &owner);
    if (owner == target && PostMessageA(window, WM_CLOSE, 0, 0))
        ++closed;
    return TRUE;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: console-event IMAGE c|break|close|wm-close\n");
        return 1;
    }
    target = findProcess(argv[1]);
    if (!target) {
        fprintf(stderr, "console-event: no process %s\n", argv[1]);
        return 1;
    }
    if (strcmp(argv[2], "wm-close") == 0) {
        EnumWindows(closeWindow, 0);
        if (!closed) {
            fprintf(stderr, "console-event: %s has no top-level window\n", argv[1]);
            return 1;
        }
        return 0;
    }
    FreeConsole();
    if (!AttachConsole(target)) {
        fprintf(stderr, "console-event: cannot join the console of %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    if (strcmp(argv[2], "close") == 0) {
        HWND window = GetConsoleWindow();
        if (!window || !PostMessageA(window, WM_CLOSE, 0, 0)) {
            fprintf(stderr, "console-event: the console of %s has no window to close\n", argv[1]);
            return 1;
        }
        return 0;
    }
    /* Not this helper itself: it only passes the event on. */
    SetConsoleCtrlHandler(NULL, TRUE);
    if (!GenerateConsoleCtrlEvent(strcmp(argv[2], "break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0)) {
        fprintf(stderr, "console-event: no console event (error %lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
