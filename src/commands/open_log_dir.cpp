#include "commands/open_log_dir.hpp"

#include "commands/child_reaper.hpp"

#include <cstring>
#include <string>
#include <system_error>

#include <spawn.h>

extern char** environ;

namespace morwick::commands {

namespace {

// Looked up on PATH, the folder as its one argument; returns 0 or the spawn error.
int start_detached(std::string_view program, const std::string& argument, pid_t& pid) {
    std::string name(program);
    std::string arg(argument);
    char* argv[] = {name.data(), arg.data(), nullptr};
    return posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environ);
}

}  // namespace

RevealOutcome reveal_log_dir(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return {false, "ERROR", "open_log_dir: logging not initialized, nothing to open"};
    const std::string dir = folder->string();

    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);

    pid_t pid = 0;
    if (const int err = start_detached(kFileManager, dir, pid); err != 0) {
        return {false, "ERROR",
                "open_log_dir: spawn " + std::string(kFileManager) + " for " + dir + " failed: " + std::strerror(err)};
    }
    // Not waited for; only reaped when it ends, so it leaves no zombie behind.
    reap_when_done(pid);
    return {true, "INFO", "open_log_dir: revealed " + dir + " via " + std::string(kFileManager)};
}

}  // namespace morwick::commands
