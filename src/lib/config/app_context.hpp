#pragma once
// The application's configuration, fixed at build time, and the context the shell is built from.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/assets/asset_provider.hpp"
#include "lib/permissions/permissions.hpp"

namespace morwick {

struct Url {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;
    std::string path;  // at least "/"
};

// Parses an absolute "scheme://host[:port][/path]" address; nothing when it is not one.
std::optional<Url> parse_url(std::string_view text);

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // pre-release part, "" when none
    std::string build;  // build metadata, "" when none
    bool operator==(const SemVer&) const = default;
};

// Strict "MAJOR.MINOR.PATCH[-pre][+build]"; nothing when the text is not one.
std::optional<SemVer> parse_semver(std::string_view text);

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };

// One window of the configuration. Defaults are the shell's; create_app_context sets the rest.
struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";
    std::string title = "Untitled";
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;
    std::optional<double> y;
    bool decorations = true;
    bool drag_drop_enabled = true;

    bool create = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool shadow = true;
    bool allow_link_preview = true;
    bool general_autofill_enabled = true;

    bool center = false;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool visible_on_all_workspaces = false;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    bool javascript_disabled = false;
    bool disable_input_accessory_view = false;

    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
};

struct AppConfig {
    std::string product_name;
    std::string executable_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::string csp;
    Url dev_url;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    // Facility name to its configuration section ("updater": {"endpoints", "pubkey"}).
    std::map<std::string, nlohmann::json, std::less<>> plugins;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::vector<std::string> authors;
    std::string description;
    std::string internal_name;
};

struct WindowIcon {
    std::vector<std::uint8_t> rgba;  // row by row, 4 bytes a pixel
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct AppContext {
    AppConfig config;
    PackageInfo package_info;
    WindowIcon default_window_icon;
    AssetProvider assets;
    permissions::PermissionManifests permission_manifests;
    permissions::AllowedCommands allowed_commands;
    permissions::GlobalScopes global_scopes;

    // The window of the configuration with this label, if any.
    const WindowConfig* window(std::string_view label) const;
};

// Fills every constant of the build. Throws when one of its fixed texts fails to parse.
AppContext create_app_context(AssetProvider assets);

}  // namespace morwick
