#pragma once
// Which native commands the page may call: the facilities' permission manifests, the
// command table of window "main" resolved from them, the facilities' global scopes, and
// the checks the command bridge and the facilities make. Plain data: no Qt here.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morwick::permissions {

using Json = nlohmann::json;

enum class Platform { Linux, Windows, MacOS, Android, IOS };

// The platform this executable is built for; permissions limited to other platforms
// contribute nothing.
Platform build_platform();

struct Permission {
    std::string identifier;                    // "allow-version"
    std::vector<std::string> allow_commands = {};  // command names, "version"
    std::vector<std::string> deny_commands = {};
    std::optional<std::vector<Json>> allow_scope = {};  // scope entries, e.g. {"url": "https://*"}
    std::optional<std::vector<Json>> deny_scope = {};
    std::optional<std::vector<Platform>> platforms = {};  // absent: every platform

    bool operator==(const Permission&) const = default;
};

struct PermissionSet {
    std::string identifier;
    // Plain identifiers of the same manifest ("allow-version") or qualified ones that name
    // another facility's entry ("core:app:default").
    std::vector<std::string> members;

    bool operator==(const PermissionSet&) const = default;
};

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::map<std::string, Permission, std::less<>> permissions;
    std::map<std::string, PermissionSet, std::less<>> sets;

    bool operator==(const PermissionManifest&) const = default;
};

// Facility name ("core:window", "fs") to its manifest.
using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

// A window or webview label pattern; "*" and "?" are wildcards, "[...]" a class.
class GlobPattern {
public:
    // Refuses an empty pattern or one holding a NUL.
    static std::optional<GlobPattern> compile(std::string pattern);
    bool matches(std::string_view label) const;
    const std::string& text() const { return text_; }
    bool operator==(const GlobPattern&) const = default;

private:
    explicit GlobPattern(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

enum class GrantOrigin {
    Local,  // the application's own page, served from its embedded assets
};

struct CommandGrant {
    GrantOrigin origin = GrantOrigin::Local;
    std::vector<GlobPattern> windows;   // matched against the calling window's label
    std::vector<GlobPattern> webviews;  // matched against the calling webview's label

    bool operator==(const CommandGrant&) const = default;
};

// Command key ("plugin:fs|read_dir") to its grants (never empty).
using AllowedCommands = std::map<std::string, std::vector<CommandGrant>, std::less<>>;
// Same shape; a matching entry refuses the command whatever the allowed table says.
using DeniedCommands = AllowedCommands;

struct GlobalScope {
    std::vector<Json> allow;
    std::vector<Json> deny;

    bool operator==(const GlobalScope&) const = default;
};

// Facility name ("fs", "opener") to its scope.
using GlobalScopes = std::map<std::string, GlobalScope, std::less<>>;

// --- The application's constants -------------------------------------------------------

// The manifest of every facility, core families included, by facility name.
PermissionManifests build_permission_manifests();
// The resolved command table of window "main", built from constant data.
AllowedCommands main_allowed_commands();
// The global scopes of window "main": "fs" allows every path, "opener" mailto, tel, http and https URLs.
GlobalScopes main_global_scopes();

// --- Checks -----------------------------------------------------------------------------

struct Caller {
    std::string_view window_label;   // "main"
    std::string_view webview_label;  // the calling webview; "main" in this application
    bool local_page = false;         // the page is the application's own, on its asset origin
};

// Whether the facility command `key` ("plugin:fs|read_dir") may run for this caller: a grant
// must admit the caller's origin and its window or webview label, and no denial may match.
bool is_allowed(const AllowedCommands& allowed, std::string_view key, const Caller& caller);
bool is_allowed(const AllowedCommands& allowed, const DeniedCommands& denied,
                std::string_view key, const Caller& caller);

// The text a refused call fails with: "Command plugin:fs|remove not allowed by ACL".
std::string not_allowed_text(std::string_view command);

// Whether the opener may open `url`: it must be a well-formed absolute URL (a scheme, no
// whitespace or control characters) that matches an allow entry of the opener scope and no
// deny entry. The scheme is compared without regard to case.
bool opener_url_allowed(const GlobalScopes& scopes, std::string_view url);

}  // namespace morwick::permissions
