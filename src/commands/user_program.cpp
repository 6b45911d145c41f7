#include "commands/user_program.hpp"

#include <spawn.h>

#include <cstring>

#include "commands/child_reaper.hpp"
#include "lib/memory/memory_setting.hpp"

namespace morwick::commands {

Result<void> start_user_program(std::string_view program, const std::string& argument) {
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    const auto environment = memory_setting::environment_for_started_programs();
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environment.data()); err != 0)
        return error(std::strerror(err));
    reap_when_done(pid);
    return {};
}

}  // namespace morwick::commands
