#pragma once
// The shell's set-up hook: finds the log folder and starts logging. Never fails.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morwick {

// Data home (XDG_DATA_HOME, else ~/.local/share), then the bundle identifier, then "logs";
// nothing when neither variable gives a usable folder.
std::optional<std::filesystem::path> app_log_dir(std::string_view identifier);

// "morwick_desktop_lib=info,frontend=info"
std::string log_filter_text();

// Call once, on the main thread, after window `main` exists. `identifier` and `version` are the
// configuration's bundle identifier and version (AppContext). Without a log folder the program
// runs on without logging.
void app_setup(std::string_view identifier, std::string_view version);

}  // namespace morwick
