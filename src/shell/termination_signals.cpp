/*
 * Turns SIGTERM and SIGINT into callback calls on the event loop. The signal handler writes the
 * signal number as one byte into one end of a socket pair. A socket notifier watches the other
 * end, and drain reads each waiting byte and calls the callback with it. The pair is process-wide
 * and made at most once.
 */
#include "shell/termination_signals.hpp"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace morwick::shell {
namespace {

// The only async-signal-safe hand-over: the handler writes the signal number into a socket
// that the event loop watches. Set once, before the handlers are installed.
std::array<int, 2> signal_pipe{-1, -1};

void on_signal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] auto n = ::write(signal_pipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> on_signal_cb, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal_cb)) {
    // A later instance reuses the existing pair; if socketpair fails, neither the notifier nor the
    // handlers are installed.
    if (signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe.data()) != 0) return;
    ::fcntl(signal_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void TerminationSignals::drain() {
    unsigned char byte = 0;
    while (::read(signal_pipe[1], &byte, 1) == 1) on_signal_(byte);
}

}  // namespace morwick::shell
