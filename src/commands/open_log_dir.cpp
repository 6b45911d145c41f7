#include "commands/open_log_dir.hpp"

#include "commands/child_reaper.hpp"

#include <cstring>
#include <string>
#include <system_error>

#include <spawn.h>

extern char** environ;

namespace morwick::commands {

namespace {

// Looked up on PATH, the folder as its one argument; the started process or the spawn error.
Result<pid_t> start_detached(std::string_view program, const std::string& argument) {
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environ); err != 0)
        return error(std::strerror(err));
    return pid;
}

}  // namespace

Result<std::string> reveal_log_dir(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return error("open_log_dir: logging not initialized, nothing to open");
    const std::string dir = folder->string();

    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);

    const auto started = start_detached(kFileManager, dir);
    if (!started)
        return error("open_log_dir: spawn " + std::string(kFileManager) + " for " + dir + " failed: " + started.error());
    // Not waited for; only reaped when it ends, so it leaves no zombie behind.
    reap_when_done(*started);
    return "open_log_dir: revealed " + dir + " via " + std::string(kFileManager);
}

}  // namespace morwick::commands
