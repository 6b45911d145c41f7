#include "commands/user_program.hpp"

#include <signal.h>
#include <spawn.h>

#include <cstring>

#include "commands/child_reaper.hpp"
#include "lib/memory/memory_setting.hpp"

namespace morwick::commands {

namespace {

// The program starts as from the user's own shell: nothing blocked, and every signal a set can
// name at its default. The calling thread's mask and what the web engine ignores for itself
// (SIGPIPE) would otherwise pass on to the browser or file manager and everything it starts. glibc
// keeps 32 and 33 for itself: no signal set can hold them, and its spawn leaves them ignored in
// the program (SigIgn 0000000180000000).
class PristineSignals {
public:
    PristineSignals() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    PristineSignals(const PristineSignals&) = delete;
    PristineSignals& operator=(const PristineSignals&) = delete;
    ~PristineSignals() { ::posix_spawnattr_destroy(&attributes_); }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

Result<void> start_user_program(std::string_view program, const std::string& argument) {
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    const auto environment = memory_setting::environment_for_started_programs();
    const PristineSignals signals;
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, name.c_str(), nullptr, signals.get(), argv, environment.data()); err != 0)
        return error(std::strerror(err));
    reap_when_done(pid);
    return {};
}

}  // namespace morwick::commands
