#include "restart_after_exit.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "lib/memory/memory_setting.hpp"

namespace morwick::process_facility {
namespace {

Error system_error() { return error(std::string("restart: ") + std::strerror(errno)); }

// Started without one of its standard streams, this process may get a pipe end numbered 0, 1
// or 2. Moved above them, the end cannot take the place of a stream in the next program, and
// nothing this process writes to a closed stream lands in the pipe.
Result<int> above_standard_streams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (moved < 0) return system_error();
    return moved;
}

// The highest descriptor this process can hold, read before fork: below the hard limit, as one
// opened before the soft limit was lowered stays open above it. The kernel's ceiling stands in for
// no limit.
int highest_possible_descriptor() {
    rlim_t ceiling = 1 << 20;  // the kernel's default when its ceiling cannot be read
    if (std::ifstream nr_open("/proc/sys/fs/nr_open"); !(nr_open >> ceiling)) ceiling = 1 << 20;
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_max != RLIM_INFINITY)
        ceiling = std::min(ceiling, descriptors.rlim_max);
    return static_cast<int>(std::min<rlim_t>(ceiling, std::numeric_limits<int>::max())) - 1;
}

// Closes every descriptor from 3 up but `keep`; only system calls, for the child after fork.
void close_all_but_streams_and(int keep, int highest, InheritedClosing closing) {
    if (closing == InheritedClosing::close_range_first) {
        if (keep > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(keep - 1), 0);
        if (::close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0) return;
    }
    // A kernel without close_range: every number a descriptor can have.
    for (int fd = STDERR_FILENO + 1; fd <= highest; ++fd)
        if (fd != keep) ::close(fd);
}

// The copied handlers would catch a signal meant to end the child (a logout's SIGTERM would be
// swallowed and the program start anyway): from here on it is the default, as after exec;
// ignored signals stay ignored.
void reset_caught_signals() {
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current{};
        if (::sigaction(number, nullptr, &current) != 0) continue;
        const bool caught =
            (current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
        if (!caught) continue;
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(number, &fallback, nullptr);
    }
}

}  // namespace

Result<void> restart_after_exit(const std::string& program, const std::vector<std::string>& arguments,
                                InheritedClosing closing) {
    // Everything the child needs is prepared here: after fork it may only make system calls.
    std::vector<std::string> args = arguments.empty() ? std::vector<std::string>{program} : arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path = program;
    // The next start decides its allocator setting afresh from what the user gave.
    const auto environment = memory_setting::environment_for_started_programs();
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    sigset_t everything;
    sigfillset(&everything);
    const int highest = highest_possible_descriptor();

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return system_error();
    const auto read_end = above_standard_streams(pipe_fds[0]);
    const auto write_end = above_standard_streams(pipe_fds[1]);
    if (!read_end || !write_end) {
        if (read_end) ::close(*read_end);
        if (write_end) ::close(*write_end);
        return Error{!read_end ? read_end.error() : write_end.error()};
    }
    const int wait_fd = *read_end;

    // No handler of this process may run in the child before they are reset there.
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, &everything, &previous);
    const pid_t child = ::fork();
    if (child == 0) {
        reset_caught_signals();
        ::sigprocmask(SIG_SETMASK, &nothing_blocked, nullptr);
        // Nothing of this process stays open in the child but the standard streams and the end
        // it waits on (closed at exec): a copy would outlive the process, and what is not
        // close-on-exec would pile up in the program with every restart.
        close_all_but_streams_and(wait_fd, highest, closing);
        ::setsid();
        char byte;
        // End of file: the old process and every copy of its end of the pipe are gone.
        while (::read(wait_fd, &byte, 1) != 0) {
            if (errno != EINTR) break;
        }
        ::execve(path.c_str(), argv.data(), environment.data());
        ::_exit(127);
    }
    const int fork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(wait_fd);
    if (child < 0) {
        ::close(*write_end);
        errno = fork_error;
        return system_error();
    }
    // The write end stays open, unreferenced, until this process ends (close-on-exec keeps it
    // out of programs started meanwhile).
    return {};
}

}  // namespace morwick::process_facility
