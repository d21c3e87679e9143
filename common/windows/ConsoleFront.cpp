// The console program beside a window program of the same name (Tessmoor.com beside
// Tessmoor.exe), as Windows tools come: cmd runs the .com first, waits for it, and takes its
// exit status as %ERRORLEVEL%. It starts the .exe with the same command line and this
// console's handles, waits for it and returns its exit status; the .exe attaches to this
// console (ParentConsole), so Ctrl-C and the console's close reach it, and it ends itself.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {
HANDLE program = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    // The program has the same event and ends on its own: Ctrl-C and Ctrl-Break must not end
    // this front first, and at the console's close, logoff or shutdown it waits for the
    // program's last write (the system ends a process whose handler returned).
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && program)
        WaitForSingleObject(program, INFINITE);
    return TRUE;
}
} // namespace

int wmain() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) {
            std::fwprintf(stderr, L"cannot tell this program's own path (error %lu)\n", GetLastError());
            return 1;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L'.');
    const std::wstring exe = (dot == std::wstring::npos ? path : path.substr(0, dot)) + L".exe";

    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started = {};
    std::wstring commandLine = GetCommandLineW(); // CreateProcessW may write into it
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        std::fwprintf(stderr, L"cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    program = started.hProcess;
    WaitForSingleObject(program, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(program, &status);
    return int(status);
}
