/*
 * Turns an optional log folder into either the line reporting that the file manager was started on
 * it, or the reason it could not be.
 */
#include "commands/open_log_dir.hpp"

#include <string>
#include <system_error>

#include "commands/user_program.hpp"

namespace morwick::commands {

Result<std::string> reveal_log_dir(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return error("open_log_dir: logging not initialized, nothing to open");
    const std::string dir = folder->string();

    std::error_code ec;
    // A failure to create the folder is ignored; only a failed spawn fails the call.
    std::filesystem::create_directories(*folder, ec);

    const auto started = start_user_program(kFileManager, dir);
    if (!started)
        return error("open_log_dir: spawn " + std::string(kFileManager) + " for " + dir + " failed: " + started.error());
    return "open_log_dir: revealed " + dir + " via " + std::string(kFileManager);
}

}  // namespace morwick::commands
