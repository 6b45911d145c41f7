#include "restart_after_exit.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "lib/memory/memory_setting.hpp"

namespace morwick::process_facility {

Result<void> restart_after_exit(const std::string& program, const std::vector<std::string>& arguments) {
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
    rlimit descriptors{};
    const int last_fd = ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY
                            ? static_cast<int>(std::min<rlim_t>(descriptors.rlim_cur, 1 << 20)) - 1
                            : 65535;

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return error(std::string("restart: ") + std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        const int saved = errno;
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return error(std::string("restart: ") + std::strerror(saved));
    }
    if (child == 0) {
        // The copied handlers would catch a signal meant to end this child (a logout's SIGTERM
        // would be swallowed and the program start anyway): from here on it is the default, as
        // after exec; ignored signals stay ignored, and nothing stays blocked.
        for (int number = 1; number < NSIG; ++number) {
            struct sigaction current{};
            if (::sigaction(number, nullptr, &current) != 0) continue;
            const bool caught = (current.sa_flags & SA_SIGINFO) != 0 ||
                                (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
            if (!caught) continue;
            struct sigaction fallback{};
            fallback.sa_handler = SIG_DFL;
            ::sigaction(number, &fallback, nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &nothing_blocked, nullptr);
        // Nothing of this process stays open in the child but the standard streams and the end
        // it waits on (closed at exec): a copy would outlive the process, and what is not
        // close-on-exec would pile up in the program with every restart.
        const int wait_fd = pipe_fds[0];
        for (const auto& [from, to] : {std::pair{3, wait_fd - 1}, std::pair{wait_fd + 1, last_fd}}) {
            if (from > to) continue;
            if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) != 0)
                for (int fd = from; fd <= to; ++fd) ::close(fd);
        }
        ::setsid();
        char byte;
        // End of file: the old process and every copy of its end of the pipe are gone.
        while (::read(pipe_fds[0], &byte, 1) != 0) {
            if (errno != EINTR) break;
        }
        ::execve(path.c_str(), argv.data(), environment.data());
        ::_exit(127);
    }
    ::close(pipe_fds[0]);
    // The write end stays open, unreferenced, until this process ends (close-on-exec keeps it
    // out of programs started meanwhile).
    return {};
}

}  // namespace morwick::process_facility
