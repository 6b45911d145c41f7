/*
 * Assembles the fifteen facility manifests under their facility names. The map orders them by name
 * rather than by the order of the emplace calls, so "fs" sorts after "dialog". A repeated name
 * would keep only its first manifest.
 */
#include "lib/permissions/manifest_rules.hpp"

namespace morwick::permissions {

PermissionManifests build_permission_manifests() {
    PermissionManifests m;
    // Core families are keyed "core:<family>"; command_key and plugin_name strip the "core:"
    // prefix when these names become command keys and scope names.
    m.emplace("core", core_manifest());
    m.emplace("core:app", core_app_manifest());
    m.emplace("core:event", core_event_manifest());
    m.emplace("core:image", core_image_manifest());
    m.emplace("core:menu", core_menu_manifest());
    m.emplace("core:path", core_path_manifest());
    m.emplace("core:resources", core_resources_manifest());
    m.emplace("core:tray", core_tray_manifest());
    m.emplace("core:webview", core_webview_manifest());
    m.emplace("core:window", core_window_manifest());
    m.emplace("dialog", dialog_manifest());
    m.emplace("fs", fs_manifest());
    m.emplace("opener", opener_manifest());
    m.emplace("process", process_manifest());
    m.emplace("updater", updater_manifest());
    return m;
}

}  // namespace morwick::permissions
