#include "lib/setup/app_setup.hpp"

#include <cstdlib>

#include "qz_kit/logging/logging.hpp"

namespace morwick {

namespace {

// One level for the back end's own module paths and for the page's messages.
std::string filter_text_for(std::string_view level) {
    std::string text = "morwick_desktop_lib=";
    text += level;
    text += ",frontend=";
    text += level;
    return text;
}

std::optional<std::filesystem::path> data_home() {
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share";
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> app_log_dir(std::string_view identifier) {
    auto base = data_home();
    if (!base) return std::nullopt;
    return *base / identifier / "logs";
}

std::string log_filter_text() { return filter_text_for("info"); }

void app_setup(std::string_view identifier, std::string_view version) {
    // Without a folder the program runs on without logging; nothing is reported.
    if (const auto folder = app_log_dir(identifier))
        qz_kit::logging::init_logging(*folder, log_filter_text(), version);
}

}  // namespace morwick
