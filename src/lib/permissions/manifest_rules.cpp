/*
 * Helpers that fill a PermissionManifest. kebab turns a command name into the suffix of its
 * identifiers, and add_allow_deny registers an allow/deny pair per command through add_permission.
 * add_set registers named sets. Permissions and sets share one identifier space per manifest, so
 * add_permission and add_set throw std::logic_error on any clash with either map. scope_entries
 * and default_set build the values that the facility builders put into permissions and default
 * sets, and build_platform reports the target chosen at compile time.
 */
#include "lib/permissions/manifest_rules.hpp"

#include <algorithm>
#include <stdexcept>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace morwick::permissions {

// Only underscores change: "download_and_install" becomes "download-and-install"; case and every
// other character are kept.
std::string kebab(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

void add_permission(PermissionManifest& manifest, Permission permission) {
    // The identifier is copied before the permission is moved, so the error text can still use it.
    std::string id = permission.identifier;
    // A clash with a set is checked first; emplace then refuses an existing permission without
    // replacing it, so the first entry stays.
    if (manifest.sets.count(id) || !manifest.permissions.emplace(id, std::move(permission)).second)
        throw std::logic_error("duplicate permission identifier " + id);
}

void add_set(PermissionManifest& manifest, std::string identifier, std::vector<std::string> members) {
    if (manifest.permissions.count(identifier) ||
        !manifest.sets.emplace(identifier, PermissionSet{identifier, std::move(members)}).second)
        throw std::logic_error("duplicate set identifier " + identifier);
}

void add_allow_deny(PermissionManifest& manifest, std::string_view command) {
    const std::string k = kebab(command);
    // The permission names the command in its original snake_case form; only the identifier uses
    // the kebab form.
    add_permission(manifest, Permission{.identifier = "allow-" + k, .allow_commands = {std::string(command)}});
    add_permission(manifest, Permission{.identifier = "deny-" + k, .deny_commands = {std::string(command)}});
}

void add_allow_deny(PermissionManifest& manifest, std::initializer_list<std::string_view> commands) {
    for (std::string_view c : commands) add_allow_deny(manifest, c);
}

PermissionSet default_set(std::vector<std::string> members) {
    return PermissionSet{"default", std::move(members)};
}

std::vector<Json> scope_entries(std::string_view key, std::initializer_list<std::string_view> values) {
    std::vector<Json> out;
    for (std::string_view v : values) out.push_back(Json{{std::string(key), std::string(v)}});
    return out;
}

Platform build_platform() {
#if defined(_WIN32)
    return Platform::Windows;
#elif defined(__ANDROID__)
    return Platform::Android;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    // TARGET_OS_IPHONE selects the iPhone-family targets; any other Apple target counts as macOS.
    return Platform::IOS;
#else
    return Platform::MacOS;
#endif
#else
    // Every target that is not Windows, Android or Apple is reported as Linux.
    return Platform::Linux;
#endif
}

}  // namespace morwick::permissions
