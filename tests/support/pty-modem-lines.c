/* pty-modem-lines: an LD_PRELOAD library for tests that put wine's COM ports on pseudo-terminals.
 * Wine's serial driver reads and sets the modem lines (TIOCMGET/TIOCMSET/TIOCMBIS/TIOCMBIC) on
 * every wait; a Linux pseudo-terminal has none and refuses, and wine then aborts each wait
 * (error 995), which the programs rightly take for a lost port. On Unix98 pseudo-terminals only,
 * these four requests are answered as a null-modem cable would: the input lines (CTS, DSR, DCD)
 * are on, and DTR/RTS keep what was last set. Every other request and every other file goes to
 * the C library unchanged.
 *   cc -shared -fPIC -O2 pty-modem-lines.c -o pty-modem-lines.so -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

/* Unix98 pseudo-terminal slaves: character majors 136-143 (linux/major.h). */
static int IsPty(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return 0;
    unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

static const int FInputLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
static const int FOutputLines = TIOCM_DTR | TIOCM_RTS;
/* One process, one cable end in these tests; the output lines start raised, as after open. */
static int FLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS;

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) && arg &&
        IsPty(fd)) {
        int *bits = arg;
        switch (request) {
        case TIOCMGET:
            *bits = FLines;
            break;
        case TIOCMSET:
            FLines = FInputLines | (*bits & FOutputLines);
            break;
        case TIOCMBIS:
            FLines |= *bits & FOutputLines;
            break;
        case TIOCMBIC:
            FLines &= ~(*bits & FOutputLines);
            break;
        }
        return 0;
    }
    static int (*real)(int, unsigned long, ...);
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return real(fd, request, arg);
}
