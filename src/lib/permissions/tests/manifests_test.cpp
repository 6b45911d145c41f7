/*
 * Pins the shape of the built manifests. It covers the facility names with their permission, set
 * and default-member counts, and the exact identifiers of the small facilities. It also checks the
 * commands of sampled permissions, the one-allow-one-deny rule of core:window, and the paths and
 * members of the fs scopes and sets. All tests share one manifest map built on first use by
 * manifests(), so any change to a builder must update the counts and lists here.
 */
#include <gtest/gtest.h>

#include <set>

#include "lib/permissions/permissions.hpp"

namespace morwick::permissions {
namespace {

const PermissionManifests& manifests() {
    // The function-local static builds the map on the first call and shares it between every test.
    static const PermissionManifests m = build_permission_manifests();
    return m;
}

std::vector<std::string> ids(const PermissionManifest& m) {
    std::vector<std::string> out;
    // Permissions live in a std::map, so identifiers come out sorted, and the expected lists
    // follow that order.
    for (const auto& [id, _] : m.permissions) out.push_back(id);
    return out;
}

std::vector<std::string> paths(const std::optional<std::vector<Json>>& scope) {
    std::vector<std::string> out;
    if (scope)
        for (const auto& e : *scope) out.push_back(e.at("path").get<std::string>());
    return out;
}

TEST(Manifests, FifteenFacilitiesWithTheirCounts) {
    struct Row { std::string facility; std::size_t permissions, sets, default_members; };
    // The rows follow the map's sorted order, core before core:app and fs after dialog, because
    // names is compared with them element by element.
    const std::vector<Row> rows = {
        {"core", 0, 0, 9},        {"core:app", 30, 0, 8},      {"core:event", 8, 0, 4},
        {"core:image", 10, 0, 5}, {"core:menu", 44, 0, 22},    {"core:path", 16, 0, 8},
        {"core:resources", 2, 0, 1}, {"core:tray", 24, 0, 12}, {"core:webview", 36, 0, 4},
        {"core:window", 156, 0, 28}, {"dialog", 10, 0, 3},     {"fs", 138, 153, 3},
        {"opener", 7, 0, 3},      {"process", 4, 0, 2},        {"updater", 8, 0, 4}};
    std::vector<std::string> names;
    for (const auto& [name, _] : manifests()) names.push_back(name);
    std::vector<std::string> expected;
    for (const auto& r : rows) expected.push_back(r.facility);
    EXPECT_EQ(names, expected);

    for (const auto& r : rows) {
        SCOPED_TRACE(r.facility);
        const PermissionManifest& m = manifests().at(r.facility);
        EXPECT_EQ(m.permissions.size(), r.permissions);
        EXPECT_EQ(m.sets.size(), r.sets);
        ASSERT_TRUE(m.default_set);
        EXPECT_EQ(m.default_set->identifier, "default");
        EXPECT_EQ(m.default_set->members.size(), r.default_members);
        for (const auto& [id, p] : m.permissions) EXPECT_EQ(id, p.identifier);
        for (const auto& [id, s] : m.sets) {
            EXPECT_EQ(id, s.identifier);
            // Permissions and sets share one identifier space, as add_permission and add_set
            // enforce.
            EXPECT_EQ(m.permissions.count(id), 0u) << id;
        }
    }
}

TEST(Manifests, DialogOpenerProcessUpdaterIdentifiers) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"dialog", {"allow-ask", "allow-confirm", "allow-message", "allow-open", "allow-save", "deny-ask",
                    "deny-confirm", "deny-message", "deny-open", "deny-save"}},
        {"opener", {"allow-default-urls", "allow-open-path", "allow-open-url", "allow-reveal-item-in-dir",
                    "deny-open-path", "deny-open-url", "deny-reveal-item-in-dir"}},
        {"process", {"allow-exit", "allow-restart", "deny-exit", "deny-restart"}},
        {"updater", {"allow-check", "allow-download", "allow-download-and-install", "allow-install",
                     "deny-check", "deny-download", "deny-download-and-install", "deny-install"}}};
    for (const auto& [facility, list] : expected) EXPECT_EQ(ids(manifests().at(facility)), list) << facility;
    // Unlike the sorted identifiers, the default set keeps the member order written by its
    // builder.
    EXPECT_EQ(manifests().at("opener").default_set->members,
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
}

struct PermissionCase {
    std::string facility, identifier;
    std::vector<std::string> allow, deny;
};

std::ostream& operator<<(std::ostream& os, const PermissionCase& c) { return os << c.facility << ":" << c.identifier; }

class PermissionContents : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionContents, AllowsAndDeniesExactly) {
    const auto& c = GetParam();
    const auto& perms = manifests().at(c.facility).permissions;
    const auto it = perms.find(c.identifier);
    ASSERT_NE(it, perms.end());
    EXPECT_EQ(it->second.allow_commands, c.allow);
    EXPECT_EQ(it->second.deny_commands, c.deny);
}

// fs allow-write-file grants write_file, open and write, while deny-write-file denies write_file
// alone; fs "scope" grants and denies no command at all.
INSTANTIATE_TEST_SUITE_P(Samples, PermissionContents, ::testing::Values(
    PermissionCase{"dialog", "allow-ask", {"message"}, {}},
    PermissionCase{"dialog", "allow-confirm", {"message"}, {}},
    PermissionCase{"dialog", "deny-confirm", {}, {"message"}},
    PermissionCase{"dialog", "deny-message", {}, {"message"}},
    PermissionCase{"fs", "allow-write-file", {"write_file", "open", "write"}, {}},
    PermissionCase{"fs", "deny-write-file", {}, {"write_file"}},
    PermissionCase{"fs", "allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}, {}},
    PermissionCase{"fs", "deny-read-text-file-lines", {}, {"read_text_file_lines"}},
    PermissionCase{"fs", "allow-start-accessing-security-scoped-resource",
                   {"start_accessing_security_scoped_resource"}, {}},
    PermissionCase{"fs", "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}, {}},
    PermissionCase{"fs", "scope", {}, {}},
    PermissionCase{"core:window", "allow-set-title-bar-style", {"set_title_bar_style"}, {}},
    PermissionCase{"core:window", "deny-internal-toggle-maximize", {}, {"internal_toggle_maximize"}},
    PermissionCase{"core:menu", "allow-popup", {"popup"}, {}},
    PermissionCase{"core:menu", "deny-popup", {}, {"popup"}},
    PermissionCase{"core:app", "allow-toolkit-version", {"toolkit_version"}, {}},
    PermissionCase{"core:webview", "deny-create-webview-window", {}, {"create_webview_window"}},
    PermissionCase{"updater", "allow-download-and-install", {"download_and_install"}, {}}));

TEST(Manifests, EveryWindowCommandHasOneAllowAndOneDeny) {
    const auto& perms = manifests().at("core:window").permissions;
    std::set<std::string> allowed, denied;
    for (const auto& [id, p] : perms) {
        // Window permissions carry no scope and no platform limit, and each names exactly one
        // command, either allowed or denied.
        EXPECT_FALSE(p.allow_scope || p.deny_scope || p.platforms) << id;
        ASSERT_EQ(p.allow_commands.size() + p.deny_commands.size(), 1u) << id;
        for (const auto& c : p.allow_commands) EXPECT_TRUE(allowed.insert(c).second) << c;
        for (const auto& c : p.deny_commands) EXPECT_TRUE(denied.insert(c).second) << c;
    }
    // 78 commands with one allow and one deny each give the 156 core:window permissions counted in
    // the first test.
    EXPECT_EQ(allowed.size(), 78u);
    // Every allowed command also has a deny, and no deny lacks an allow.
    EXPECT_EQ(allowed, denied);
}

TEST(Manifests, FileSystemScopesAndSets) {
    const PermissionManifest& fs = manifests().at("fs");
    const auto& p = fs.permissions;
    EXPECT_EQ(paths(p.at("scope-app-index").allow_scope),
              (std::vector<std::string>{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
    EXPECT_EQ(paths(p.at("scope-app-recursive").allow_scope),
              (std::vector<std::string>{"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
                                        "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}));
    EXPECT_EQ(paths(p.at("scope-app").allow_scope).size(), 10u);
    EXPECT_EQ(paths(p.at("scope-appdata-recursive").allow_scope),
              (std::vector<std::string>{"$APPDATA", "$APPDATA/**"}));
    EXPECT_EQ(paths(p.at("scope-video").allow_scope), (std::vector<std::string>{"$VIDEO", "$VIDEO/*"}));
    EXPECT_EQ(paths(p.at("scope-home-index").allow_scope), (std::vector<std::string>{"$HOME"}));
    // scope-home allows paths without denying any.
    EXPECT_FALSE(p.at("scope-home").deny_scope);

    const auto& linux_deny = p.at("deny-webview-data-linux");
    // This deny scope applies only when the build target is Linux; resolve skips it on every other
    // target.
    EXPECT_EQ(linux_deny.platforms, std::vector<Platform>{Platform::Linux});
    const auto linux_paths = paths(linux_deny.deny_scope);
    EXPECT_EQ(linux_paths.size(), 9u);
    // at(1) is the second of the nine paths.
    EXPECT_EQ(linux_paths.at(1), "$APPLOCALDATA/cookies");
    EXPECT_EQ(paths(p.at("deny-webview-data-windows").deny_scope),
              std::vector<std::string>{"$APPLOCALDATA/EBWebView/**"});

    // These sets pair a command permission with a scope permission, in that order.
    EXPECT_EQ(fs.sets.at("allow-download-write").members, (std::vector<std::string>{"write-all", "scope-download"}));
    EXPECT_EQ(fs.sets.at("allow-picture-meta").members, (std::vector<std::string>{"read-meta", "scope-picture-index"}));
    EXPECT_EQ(fs.sets.at("allow-app-read-recursive").members,
              (std::vector<std::string>{"read-all", "scope-app-recursive"}));
    // The fs default set names its members plainly, so Expander looks them up within fs.
    EXPECT_EQ(fs.default_set->members,
              (std::vector<std::string>{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));
}

}  // namespace
}  // namespace morwick::permissions
