#pragma once
// Turning a window's capability (named permissions) into a command table and global scopes.
// The application's own table is resolved ahead of time; this is what proves it.
#include <string>
#include <vector>

#include "lib/permissions/permissions.hpp"

namespace morwick::permissions {

// One named grant of a capability: a qualified identifier ("core:default",
// "fs:allow-read-dir") and scope entries given inline, which go to the facility's global scope.
struct CapabilityEntry {
    std::string identifier;
    std::vector<Json> allow = {};
    std::vector<Json> deny = {};
};

struct Capability {
    std::vector<std::string> windows;   // window label patterns
    std::vector<std::string> webviews;  // webview label patterns
    std::vector<CapabilityEntry> permissions;
};

struct Resolution {
    AllowedCommands allowed;
    DeniedCommands denied;
    GlobalScopes scopes;
    std::vector<std::string> errors;  // unknown names, cycles, bad patterns; empty when sound
};

// The capability of window "main".
Capability main_capability();

// Sets are expanded recursively and in order; a permission limited to other platforms than
// `platform` contributes nothing; scope entries are appended in the order met.
Resolution resolve(const PermissionManifests& manifests, const Capability& capability,
                   Platform platform);

// "plugin:" + facility ("core:window" counts as "window") + "|" + command.
std::string command_key(std::string_view facility, std::string_view command);

}  // namespace morwick::permissions
