#pragma once
// `open_log_dir`: shows the log folder in the system's file manager.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/user_program.hpp"

namespace morwick::commands {

inline constexpr std::string_view kFileManager = kSystemOpener;

// Creates the folder again, then starts the file manager on it without waiting for it. Answers
// the INFO line naming the folder and the program started, or the ERROR line why none was.
Result<std::string> reveal_log_dir(const std::optional<std::filesystem::path>& folder);

}  // namespace morwick::commands
