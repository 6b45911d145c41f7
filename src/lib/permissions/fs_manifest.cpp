// The file-system facility: command permissions, command groups, base-folder scopes and the
// sets pairing a group with a scope.
#include <array>
#include <string_view>
#include <utility>

#include "lib/permissions/manifest_rules.hpp"

namespace morwick::permissions {

namespace {

// The array size must match the list. One name more than the size fails to compile.
constexpr std::array<std::string_view, 27> kCommands = {
    "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
    "read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
    "remove", "rename", "seek", "size", "start_accessing_security_scoped_resource", "stat",
    "stop_accessing_security_scoped_resource", "truncate", "unwatch", "watch", "write", "write_file",
    "write_text_file"};

// The word forms the identifiers of a family's scopes and sets; the variables are the base-folder
// placeholders those scopes cover.
struct Family {
    std::string_view word;
    std::vector<std::string_view> variables;
};

std::vector<Family> families() {
    // The "app" family groups the five application folders, so its scopes and sets cover all of
    // them at once.
    std::vector<Family> out = {
        {"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}}};
    const std::pair<std::string_view, std::string_view> single[] = {
        {"appcache", "$APPCACHE"},   {"appconfig", "$APPCONFIG"}, {"appdata", "$APPDATA"},
        {"applocaldata", "$APPLOCALDATA"}, {"applog", "$APPLOG"}, {"audio", "$AUDIO"},
        {"cache", "$CACHE"},         {"config", "$CONFIG"},       {"data", "$DATA"},
        {"desktop", "$DESKTOP"},     {"document", "$DOCUMENT"},   {"download", "$DOWNLOAD"},
        {"exe", "$EXE"},             {"font", "$FONT"},           {"home", "$HOME"},
        {"localdata", "$LOCALDATA"}, {"log", "$LOG"},             {"picture", "$PICTURE"},
        {"public", "$PUBLIC"},       {"resource", "$RESOURCE"},   {"runtime", "$RUNTIME"},
        {"temp", "$TEMP"},           {"template", "$TEMPLATE"},   {"video", "$VIDEO"}};
    // Each pair becomes a family with a single folder, giving 24 families besides "app".
    for (const auto& [word, var] : single) out.push_back({word, {var}});
    return out;
}

std::vector<Json> paths(const std::vector<std::string>& patterns) {
    std::vector<Json> out;
    for (const auto& p : patterns) out.push_back(Json{{"path", p}});
    return out;
}

Permission group(std::string id, std::vector<std::string> commands) {
    // A group only allows commands; it carries no scope.
    return Permission{.identifier = std::move(id), .allow_commands = std::move(commands)};
}

void add_family(PermissionManifest& m, const Family& f) {
    std::vector<std::string> direct, index, recursive;
    for (std::string_view v : f.variables) {
        const std::string var(v);
        direct.insert(direct.end(), {var, var + "/*"});
        index.push_back(var);
        recursive.insert(recursive.end(), {var, var + "/**"});
    }
    const std::string w(f.word);
    add_permission(m, Permission{.identifier = "scope-" + w, .allow_scope = paths(direct)});
    add_permission(m, Permission{.identifier = "scope-" + w + "-index", .allow_scope = paths(index)});
    add_permission(m, Permission{.identifier = "scope-" + w + "-recursive", .allow_scope = paths(recursive)});
    // Meta sets pair read-meta with the index or recursive scope. The read and write sets pair
    // read-all or write-all with the direct or recursive scope. That gives six sets per family.
    add_set(m, "allow-" + w + "-meta", {"read-meta", "scope-" + w + "-index"});
    add_set(m, "allow-" + w + "-meta-recursive", {"read-meta", "scope-" + w + "-recursive"});
    add_set(m, "allow-" + w + "-read", {"read-all", "scope-" + w});
    add_set(m, "allow-" + w + "-read-recursive", {"read-all", "scope-" + w + "-recursive"});
    add_set(m, "allow-" + w + "-write", {"write-all", "scope-" + w});
    add_set(m, "allow-" + w + "-write-recursive", {"write-all", "scope-" + w + "-recursive"});
}

}  // namespace

PermissionManifest fs_manifest() {
    PermissionManifest m;
    for (std::string_view c : kCommands) {
        // The sets at the end refer to these identifiers in their hyphenated form, such as
        // "allow-read-dir" and "allow-read-text-file".
        const std::string k = kebab(c);
        std::vector<std::string> allowed = {std::string(c)};
        // Two commands widen their allow entry. Reading lines also grants the "next" command that
        // continues the reading. write_file also grants open and write.
        if (c == "read_text_file_lines") allowed = {"read_text_file_lines", "read_text_file_lines_next"};
        if (c == "write_file") allowed = {"write_file", "open", "write"};
        add_permission(m, Permission{.identifier = "allow-" + k, .allow_commands = std::move(allowed)});
        // A deny entry names only its own command, even where the matching allow entry grants
        // more.
        add_permission(m, Permission{.identifier = "deny-" + k, .deny_commands = {std::string(c)}});
    }

    add_permission(m, group("read-all", {"read_dir", "read_file", "read", "open", "read_text_file",
                                         "read_text_file_lines", "read_text_file_lines_next", "seek", "stat",
                                         "lstat", "fstat", "exists", "watch", "unwatch"}));
    add_permission(m, group("read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}));
    add_permission(m, group("read-files", {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                                           "read_text_file_lines_next", "seek", "stat", "lstat", "fstat",
                                           "exists"}));
    // read-meta differs from read-dirs only by also granting size.
    add_permission(m, group("read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
    add_permission(m, group("write-all", {"mkdir", "create", "copy_file", "remove", "rename", "truncate",
                                          "ftruncate", "write", "write_file", "write_text_file"}));
    add_permission(m, group("write-files", {"create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                                            "write", "write_file", "write_text_file"}));
    // "scope" holds neither commands nor a scope of its own. A capability supplies the scope
    // entries when it names it.
    add_permission(m, Permission{.identifier = "scope"});

    // These are the web engine's own storage files under $APPLOCALDATA. The platforms field limits
    // this denial to Linux, and the next one to Windows.
    add_permission(m, Permission{
        .identifier = "deny-webview-data-linux",
        .deny_scope = scope_entries("path", {"$APPLOCALDATA/CacheStorage/**", "$APPLOCALDATA/cookies",
                                             "$APPLOCALDATA/hsts-storage.sqlite", "$APPLOCALDATA/serviceworkers/**",
                                             "$APPLOCALDATA/WebKitCache/**", "$APPLOCALDATA/databases/**",
                                             "$APPLOCALDATA/localstorage/**", "$APPLOCALDATA/mediakeys/**",
                                             "$APPLOCALDATA/storage/**"}),
        .platforms = std::vector<Platform>{Platform::Linux}});
    add_permission(m, Permission{.identifier = "deny-webview-data-windows",
                                 .deny_scope = scope_entries("path", {"$APPLOCALDATA/EBWebView/**"}),
                                 .platforms = std::vector<Platform>{Platform::Windows}});

    // Families are added after the read-all, read-meta and write-all groups that their sets name.
    for (const Family& f : families()) add_family(m, f);

    // Only the index scope is used here, so mkdir may create the application folders themselves,
    // not anything inside them.
    add_set(m, "create-app-specific-dirs", {"allow-mkdir", "scope-app-index"});
    add_set(m, "read-app-specific-dirs-recursive",
            {"allow-read-dir", "allow-read-file", "allow-read-text-file", "allow-read-text-file-lines",
             "allow-read-text-file-lines-next", "allow-exists", "scope-app-recursive"});
    add_set(m, "deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"});
    // By default a program may create the application folders and read beneath them, with the web
    // engine's data denied on both platforms.
    m.default_set = default_set({"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
    return m;
}

}  // namespace morwick::permissions
