/* com-probe: checks whether a COM port can signal received bytes the way Qt Serial Port
 * waits for them (overlapped WaitCommEvent on EV_RXCHAR), then reads what arrived.
 * Built and run by scripts/windows-e2e under wine, where a COM port is a pseudo-terminal:
 * wine completes that wait at once with ERROR_OPERATION_ABORTED (995) on a pseudo-terminal,
 * which Qt Serial Port takes for a lost device, so nothing can be received through it there.
 *   com-probe COMn      exit 0: the wait works; 3: it is aborted; 1: the port cannot be used */
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: com-probe COMn\n");
        return 1;
    }
    char path[64];
    snprintf(path, sizeof path, "\\\\.\\%s", argv[1]);
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        printf("%s: cannot open (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    if (!SetCommMask(h, EV_RXCHAR)) {
        printf("%s: SetCommMask failed (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    OVERLAPPED ov = {0};
    ov.hEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    DWORD mask = 0, n = 0, error = 0;
    if (!WaitCommEvent(h, &mask, &ov)) {
        error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            /* Nothing is sent to the port: a working wait is still pending after a second. */
            if (WaitForSingleObject(ov.hEvent, 1000) == WAIT_TIMEOUT) {
                printf("%s: WaitCommEvent pends until bytes arrive, as on Windows\n", argv[1]);
                return 0;
            }
            error = GetOverlappedResult(h, &ov, &n, FALSE) ? 0 : GetLastError();
        }
    }
    printf("%s: WaitCommEvent(EV_RXCHAR) completed at once with error %lu\n", argv[1], error);
    return error == ERROR_OPERATION_ABORTED ? 3 : 1;
}
