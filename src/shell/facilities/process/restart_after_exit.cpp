#include "restart_after_exit.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// The highest descriptor this process can hold, read before fork, for when /proc is not there: below
// the hard limit, as one opened before the soft limit was lowered stays open above it. The kernel's
// ceiling stands in for no limit.
int highest_possible_descriptor() {
    rlim_t ceiling = 1 << 20;  // the kernel's default when its ceiling cannot be read
    if (std::ifstream nr_open("/proc/sys/fs/nr_open"); !(nr_open >> ceiling)) ceiling = 1 << 20;
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_max != RLIM_INFINITY)
        ceiling = std::min(ceiling, descriptors.rlim_max);
    return static_cast<int>(std::min<rlim_t>(ceiling, std::numeric_limits<int>::max())) - 1;
}

// A descriptor's number as /proc/self/fd names it; -1 for "." and "..".
int descriptor_number(const char* name) {
    if (*name == '\0') return -1;
    int number = 0;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9' || number > (std::numeric_limits<int>::max() - 9) / 10) return -1;
        number = number * 10 + (*name - '0');
    }
    return number;
}

// The child's own table as /proc/self/fd lists it. A full table leaves no number for the listing:
// closing a descriptor that goes anyway, the lowest above the streams, makes room, and then the
// listing is opened again. Below the limit every number is taken then, so the first one tried is open.
int open_own_listing(int keep, int highest) {
    int candidate = STDERR_FILENO + 1;
    for (;;) {
        const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listing >= 0 || errno != EMFILE) return listing;
        while (candidate == keep || ::close(candidate) != 0)
            if (++candidate > highest) return -1;
    }
}

// Closes what the child's own table holds, as /proc/self/fd lists it: a loop up to the hard limit
// takes minutes where that limit is 2^30, and misses a descriptor above a lowered one. Opened in
// the child, as one opened before fork would list the parent's table, which goes with the parent.
// The kernel lists by number, so closing between reads skips nothing. False when /proc is not there.
bool close_listed_but_streams_and(int keep, int highest) {
    const int listing = open_own_listing(keep, highest);
    if (listing < 0) return false;
    alignas(8) char buffer[4096];
    for (;;) {
        const long filled = ::syscall(SYS_getdents64, listing, buffer, sizeof buffer);
        if (filled <= 0) break;
        for (long at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const int fd = descriptor_number(entry->d_name);
            if (fd > STDERR_FILENO && fd != keep && fd != listing) ::close(fd);
        }
    }
    ::close(listing);
    return true;
}

// Closes every descriptor from 3 up but `keep`; only system calls, for the child after fork.
void close_all_but_streams_and(int keep, int highest, InheritedClosing closing) {
    if (closing == InheritedClosing::close_range_first) {
        if (keep > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(keep - 1), 0);
        if (::close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0) return;
    }
    if (close_listed_but_streams_and(keep, highest)) return;
    // Neither close_range nor /proc: every number a descriptor can have.
    for (int fd = STDERR_FILENO + 1; fd <= highest; ++fd)
        if (fd != keep) ::close(fd);
}

// The next program starts as from the user's shell: every signal at its default, the copied
// handlers (a logout's SIGTERM would be swallowed and the program start anyway) and what the web
// engine ignores for itself (SIGPIPE) alike.
void default_signals() {
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) ::sigaction(number, &fallback, nullptr);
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
        default_signals();
        // Out of the caller's session first, so its terminal's hang-up no longer reaches the child.
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &nothing_blocked, nullptr);
        // Nothing of this process stays open in the child but the standard streams and the end
        // it waits on (closed at exec): a copy would outlive the process, and what is not
        // close-on-exec would pile up in the program with every restart.
        close_all_but_streams_and(wait_fd, highest, closing);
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
