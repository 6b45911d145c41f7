#pragma once
// Building blocks of the manifests: most permissions follow the allow/deny rule per command.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lib/permissions/permissions.hpp"

namespace morwick::permissions {

// "set_icon" -> "set-icon"
std::string kebab(std::string_view command);

// Adds "allow-<k>" allowing `command` and "deny-<k>" denying it.
void add_allow_deny(PermissionManifest& manifest, std::string_view command);
void add_allow_deny(PermissionManifest& manifest, std::initializer_list<std::string_view> commands);

// Adds a permission; a second one under the same identifier is a fault of the tables.
void add_permission(PermissionManifest& manifest, Permission permission);
void add_set(PermissionManifest& manifest, std::string identifier, std::vector<std::string> members);

PermissionSet default_set(std::vector<std::string> members);

// Scope entries with one key: {"<key>": value} for each value.
std::vector<Json> scope_entries(std::string_view key, std::initializer_list<std::string_view> values);

// The per-facility builders, assembled by build_permission_manifests.
PermissionManifest core_manifest();
PermissionManifest core_app_manifest();
PermissionManifest core_event_manifest();
PermissionManifest core_image_manifest();
PermissionManifest core_menu_manifest();
PermissionManifest core_path_manifest();
PermissionManifest core_resources_manifest();
PermissionManifest core_tray_manifest();
PermissionManifest core_webview_manifest();
PermissionManifest core_window_manifest();
PermissionManifest dialog_manifest();
PermissionManifest opener_manifest();
PermissionManifest process_manifest();
PermissionManifest updater_manifest();
PermissionManifest fs_manifest();

}  // namespace morwick::permissions
