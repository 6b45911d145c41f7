// The dialog, opener, process and updater facilities.
#include "lib/permissions/manifest_rules.hpp"

namespace morwick::permissions {

PermissionManifest dialog_manifest() {
    PermissionManifest m;
    // Yields the allow-/deny- pairs of the three dialog commands.
    add_allow_deny(m, {"message", "open", "save"});
    // ask and confirm are message boxes too
    for (const char* kind : {"ask", "confirm"}) {
        add_permission(m, Permission{.identifier = std::string("allow-") + kind, .allow_commands = {"message"}});
        add_permission(m, Permission{.identifier = std::string("deny-") + kind, .deny_commands = {"message"}});
    }
    // ask and confirm stay out of the default set; allow-message already grants the same command.
    m.default_set = default_set({"allow-message", "allow-save", "allow-open"});
    return m;
}

PermissionManifest opener_manifest() {
    PermissionManifest m;
    add_allow_deny(m, {"open_path", "open_url", "reveal_item_in_dir"});
    // Carries no command, only the opener's URL scope; these four patterns reach the global scope
    // when the default set is resolved.
    add_permission(m, Permission{.identifier = "allow-default-urls",
                                 .allow_scope = scope_entries("url", {"mailto:*", "tel:*", "http://*", "https://*"})});
    // Of the three opener commands, only open_path is left out of the default set.
    m.default_set = default_set({"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
    return m;
}

PermissionManifest process_manifest() {
    PermissionManifest m;
    add_allow_deny(m, {"exit", "restart"});
    m.default_set = default_set({"allow-exit", "allow-restart"});
    return m;
}

PermissionManifest updater_manifest() {
    PermissionManifest m;
    add_allow_deny(m, {"check", "download", "download_and_install", "install"});
    // The member order differs from the command order; resolve follows members in order, but the
    // resulting table is a sorted map.
    m.default_set = default_set({"allow-check", "allow-download", "allow-install", "allow-download-and-install"});
    return m;
}

}  // namespace morwick::permissions
