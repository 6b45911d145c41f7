#pragma once
// `open_log_dir`: shows the log folder in the system's file manager.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morwick::commands {

inline constexpr std::string_view kFileManager = "xdg-open";

struct RevealOutcome {
    bool started;
    std::string level;    // "INFO" or "ERROR", for log_line
    std::string message;
};

// Creates the folder again, then starts the file manager on it without waiting for it.
RevealOutcome reveal_log_dir(const std::optional<std::filesystem::path>& folder);

}  // namespace morwick::commands
