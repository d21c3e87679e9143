#include "TerminationSignals.h"

#include <QCoreApplication>

#ifndef Q_OS_WIN
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace TerminationSignals {

#ifndef Q_OS_WIN
namespace {
int signalPipe[2] = {-1, -1};

void noteSignal(int) {
    // Only async-signal-safe work here: one byte for the event loop to find.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}
} // namespace

void onSignal(std::function<void()> action) {
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [action = std::move(action)] {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], bytes, sizeof bytes);
        action();
    });
    struct sigaction sa = {};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}
#else
void onSignal(std::function<void()>) {}
#endif

} // namespace TerminationSignals
