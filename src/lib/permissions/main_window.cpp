// Window "main": its capability, and the command table and scopes it resolves to, kept as
// constants so that nothing is resolved while the program runs. A test proves that the
// constants equal the resolution of the capability.
#include <array>
#include <stdexcept>
#include <string_view>

#include "lib/permissions/resolve.hpp"

namespace morwick::permissions {

namespace {

// Each key has the form "plugin:<facility>|<command>", the same text acl_check looks up. The array
// size must match the list: one extra name fails to compile.
constexpr std::array<std::string_view, 116> kMainCommands = {
    // app
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|supports_multiple_windows", "plugin:app|toolkit_version",
    "plugin:app|version",
    // dialog
    "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
    // event
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // fs
    "plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|open", "plugin:fs|read_dir", "plugin:fs|read_file",
    "plugin:fs|read_text_file", "plugin:fs|write", "plugin:fs|write_file", "plugin:fs|write_text_file",
    // image
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    // menu
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
    "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // opener
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    // path
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // process
    "plugin:process|exit", "plugin:process|restart",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // updater
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|download_and_install",
    "plugin:updater|install",
    // webview
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    // window
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|close",
    "plugin:window|current_monitor", "plugin:window|cursor_position", "plugin:window|get_all_windows",
    "plugin:window|inner_position", "plugin:window|inner_size", "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top", "plugin:window|is_closable", "plugin:window|is_decorated",
    "plugin:window|is_enabled", "plugin:window|is_focused", "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable", "plugin:window|is_maximized", "plugin:window|is_minimizable",
    "plugin:window|is_minimized", "plugin:window|is_resizable", "plugin:window|is_visible",
    "plugin:window|minimize", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|scene_identifier", "plugin:window|start_dragging", "plugin:window|theme",
    "plugin:window|title", "plugin:window|toggle_maximize"};

}  // namespace

// The capability grants window "main" the default sets of core, dialog, opener, process and
// updater, and four extra window commands. It also grants single fs commands, and the fs scope
// entry {"path": "**"} carried by "fs:scope". That same path appears as the fs allow list in
// main_global_scopes.
Capability main_capability() {
    return Capability{
        .windows = {"main"},
        .webviews = {},
        .permissions = {
            {"core:default"},
            {"core:window:allow-close"},
            {"core:window:allow-minimize"},
            {"core:window:allow-start-dragging"},
            {"core:window:allow-toggle-maximize"},
            {"dialog:default"},
            {"opener:default"},
            {"process:default"},
            {"updater:default"},
            {"fs:allow-write-file"},
            {"fs:allow-write-text-file"},
            {"fs:allow-exists"},
            {"fs:allow-mkdir"},
            {"fs:allow-read-dir"},
            {"fs:allow-read-file"},
            {"fs:allow-read-text-file"},
            {"fs:scope", {Json{{"path", "**"}}}},
        }};
}

AllowedCommands main_allowed_commands() {
    auto main = GlobPattern::compile("main");
    // compile refuses only an empty pattern or one containing NUL, so "main" always compiles. The
    // throw is reached only if that rule changes.
    if (!main) throw std::logic_error("window pattern \"main\" does not compile");
    // Local origin makes every command depend on the caller's page: acl_check marks a page local
    // only when its origin equals the application's. The webview list is empty, yet acl_check
    // passes the window label as both labels, so window "main" still matches.
    const CommandGrant grant{GrantOrigin::Local, {*main}, {}};
    AllowedCommands table;
    // Every key gets the same single grant. emplace keeps the first entry, so a repeated key would
    // add nothing.
    for (std::string_view key : kMainCommands) table.emplace(std::string(key), std::vector<CommandGrant>{grant});
    return table;
}

GlobalScopes main_global_scopes() {
    GlobalScopes scopes;
    // This matches every path, mirroring the scope entry of "fs:scope" in the capability.
    scopes["fs"].allow = {Json{{"path", "**"}}};
    scopes["opener"].allow = {Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}}, Json{{"url", "http://*"}},
                              Json{{"url", "https://*"}}};
    return scopes;
}

}  // namespace morwick::permissions
