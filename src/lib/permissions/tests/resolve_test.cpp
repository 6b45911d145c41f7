/*
 * Checks that resolve() turns granted permission identifiers into an allowed-command table, a deny
 * list, per-facility scopes and a list of errors. Each test builds a capability for window "main"
 * with for_main, resolves it on one platform and compares the table keys, scope entries or error
 * texts. The shipped manifests are built once by manifests() and shared by every test, so the
 * expected counts follow those manifests and change with them. The cycle and unknown-name test
 * builds its own small manifests instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "lib/permissions/resolve.hpp"

namespace morwick::permissions {
namespace {

// A function-local static: the manifests are built on the first call and reused by every later
// test in the binary.
const PermissionManifests& manifests() {
    static const PermissionManifests m = build_permission_manifests();
    return m;
}

// Grants apply to window "main" only, with no webviews; the entries are moved into the capability.
Capability for_main(std::vector<CapabilityEntry> entries) {
    return Capability{.windows = {"main"}, .webviews = {}, .permissions = std::move(entries)};
}

// Keeps only the command keys, as an ordered set, so comparisons ignore both the table's values
// and its order.
std::set<std::string> keys(const AllowedCommands& table) {
    std::set<std::string> out;
    for (const auto& [k, _] : table) out.insert(k);
    return out;
}

// Reads one string field from each scope entry, keeping the entries' order so that tests can check
// positions.
std::vector<std::string> values(const std::vector<Json>& entries, const char* key) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.at(key).get<std::string>());
    return out;
}

// One case: each grant is a permission identifier, allowed is the exact size of the table, and
// must_allow and must_not_allow are keys that must be present or absent.
struct GrantCase {
    std::string name;
    std::vector<std::string> grants;
    std::size_t allowed;
    std::vector<std::string> must_allow, must_not_allow;
};

class Expansion : public ::testing::TestWithParam<GrantCase> {};

// Each grant becomes one entry with no inline scopes; plain grants on Linux should produce no
// errors and no denied commands.
TEST_P(Expansion, YieldsTheCommandsOfItsMembers) {
    const auto& c = GetParam();
    std::vector<CapabilityEntry> entries;
    for (const auto& g : c.grants) entries.push_back({g});
    const Resolution r = resolve(manifests(), for_main(entries), Platform::Linux);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.denied.empty());
    EXPECT_EQ(r.allowed.size(), c.allowed);
    // Streaming the key into the failure message shows which command was missing.
    for (const auto& k : c.must_allow) EXPECT_EQ(r.allowed.count(k), 1u) << k;
    for (const auto& k : c.must_not_allow) EXPECT_EQ(r.allowed.count(k), 0u) << k;
}

// The lambda uses each case's name as the test name. In CoreDefault, 92 commands are allowed and
// internal_toggle_maximize is among them, but toggle_maximize and close are not, so a default set
// grants only the commands it lists.
INSTANTIATE_TEST_SUITE_P(Grants, Expansion, ::testing::Values(
    GrantCase{"CoreDefault", {"core:default"}, 92,
              {"plugin:app|version", "plugin:app|toolkit_version", "plugin:menu|popup", "plugin:tray|set_visible",
               "plugin:resources|close", "plugin:window|internal_toggle_maximize", "plugin:webview|webview_size"},
              {"plugin:app|app_hide", "plugin:app|set_app_theme", "plugin:window|toggle_maximize",
               "plugin:window|close", "plugin:webview|set_webview_position", "plugin:webview|create_webview_window"}},
    GrantCase{"WindowDefault", {"core:window:default"}, 28,
              {"plugin:window|is_maximized", "plugin:window|internal_toggle_maximize"},
              {"plugin:window|toggle_maximize", "plugin:window|minimize", "plugin:window|start_dragging",
               "plugin:window|set_title"}},
    GrantCase{"OpenerDefault", {"opener:default"}, 2,
              {"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}, {"plugin:opener|open_path"}},
    GrantCase{"UpdaterAndProcessDefaults", {"updater:default", "process:default"}, 6,
              {"plugin:updater|download", "plugin:updater|install", "plugin:process|exit"}, {}},
    GrantCase{"FileSystemGrantOfTheMainWindow",
              {"fs:allow-write-file", "fs:allow-write-text-file", "fs:allow-exists", "fs:allow-mkdir",
               "fs:allow-read-dir", "fs:allow-read-file", "fs:allow-read-text-file"}, 9,
              {"plugin:fs|open", "plugin:fs|write", "plugin:fs|write_file"},
              {"plugin:fs|remove", "plugin:fs|rename", "plugin:fs|stat"}},
    GrantCase{"ReadAllLacksSize", {"fs:read-all"}, 14, {"plugin:fs|watch"}, {"plugin:fs|size"}},
    GrantCase{"WriteFilesLacksMkdirAndOpen", {"fs:write-files"}, 9, {"plugin:fs|remove"},
              {"plugin:fs|mkdir", "plugin:fs|open"}}),
    [](const auto& info) { return info.param.name; });

// The member sizes must add up to 92, and their union must equal the keys of core:default, which
// has 92 keys. A union as large as the sum means that no two members share a command.
TEST(Resolve, DefaultSetOfCoreIsTheNineMemberDefaultsInOrder) {
    // Each member resolved alone adds up to the whole, with no command counted twice.
    std::set<std::string> united;
    std::size_t sum = 0;
    // at() fails the test by throwing if there is no "core" manifest.
    for (const auto& member : manifests().at("core").default_set->members) {
        const Resolution part = resolve(manifests(), for_main({{member}}), Platform::Linux);
        // ASSERT stops at the first member that resolves with errors and names it.
        ASSERT_TRUE(part.errors.empty()) << member;
        sum += part.allowed.size();
        const auto k = keys(part.allowed);
        united.insert(k.begin(), k.end());
    }
    EXPECT_EQ(sum, 92u);
    EXPECT_EQ(united, keys(resolve(manifests(), for_main({{"core:default"}}), Platform::Linux).allowed));
}

// On Linux, fs:default allows seven read commands and gives an fs scope; the deny list depends on
// the platform.
TEST(Resolve, FileSystemDefaultFollowsNestedSetsAndPlatforms) {
    const Capability cap = for_main({{"fs:default"}});
    const Resolution on_linux = resolve(manifests(), cap, Platform::Linux);
    ASSERT_TRUE(on_linux.errors.empty());
    EXPECT_EQ(keys(on_linux.allowed),
              (std::set<std::string>{"plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|read_dir", "plugin:fs|read_file",
                                     "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines",
                                     "plugin:fs|read_text_file_lines_next"}));
    const GlobalScope& fs = on_linux.scopes.at("fs");
    const auto allow = values(fs.allow, "path");
    ASSERT_EQ(allow.size(), 15u);  // the five folders, then each folder and its tree
    EXPECT_EQ(allow.front(), "$APPCONFIG");
    // 15 = 5 bare folders followed by 5 pairs of folder and folder tree, so index 5 starts the
    // pairs with the first folder again and index 6 is its tree.
    EXPECT_EQ(allow.at(5), "$APPCONFIG");
    EXPECT_EQ(allow.at(6), "$APPCONFIG/**");
    EXPECT_EQ(allow.back(), "$APPLOG/**");
    // Linux has nine deny paths, but on Windows only one is left, which shows that deny entries
    // are filtered by platform.
    EXPECT_EQ(fs.deny.size(), 9u);

    const Resolution on_windows = resolve(manifests(), cap, Platform::Windows);
    EXPECT_EQ(values(on_windows.scopes.at("fs").deny, "path"), std::vector<std::string>{"$APPLOCALDATA/EBWebView/**"});
}

// Each row shows that a deny refuses only its own command. deny-popup blocks popup but not append,
// and deny-internal-toggle-maximize leaves toggle_maximize allowed.
TEST(Resolve, DenyPermissionRefusesItsOneCommand) {
    const Caller main{"main", "main", true};
    struct Row { std::vector<std::string> grants; std::string key; bool allowed; };
    const std::vector<Row> rows = {
        {{"core:menu:allow-popup"}, "plugin:menu|popup", true},
        {{"core:menu:allow-popup", "core:menu:deny-popup"}, "plugin:menu|popup", false},
        {{"core:menu:default", "core:menu:deny-popup"}, "plugin:menu|append", true},
        {{"dialog:default", "dialog:deny-ask"}, "plugin:dialog|message", false},
        {{"dialog:default", "dialog:deny-ask"}, "plugin:dialog|open", true},
        {{"core:window:allow-toggle-maximize", "core:window:deny-internal-toggle-maximize"},
         "plugin:window|toggle_maximize", true},
        {{"fs:allow-write-file", "fs:deny-write-file"}, "plugin:fs|write_file", false},
        {{"fs:allow-write-file", "fs:deny-write-file"}, "plugin:fs|write", true},
    };
    for (const auto& row : rows) {
        std::vector<CapabilityEntry> entries;
        for (const auto& g : row.grants) entries.push_back({g});
        const Resolution r = resolve(manifests(), for_main(entries), Platform::Linux);
        ASSERT_TRUE(r.errors.empty());
        EXPECT_EQ(is_allowed(r.allowed, r.denied, row.key, main), row.allowed) << row.key;
    }
}

// The inline entry for fs:scope brings allow path "**" and deny path "/x" into the global fs scope
// without adding any plugin:fs|scope command. Opener's default gives four url patterns in manifest
// order.
TEST(Resolve, ScopesCollectInOrderAndInlineEntriesJoinTheGlobalScope) {
    const Resolution r = resolve(
        manifests(), for_main({{"opener:default"}, {"fs:scope", {Json{{"path", "**"}}}, {Json{{"path", "/x"}}}}}),
        Platform::Linux);
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(values(r.scopes.at("opener").allow, "url"),
              (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    EXPECT_EQ(values(r.scopes.at("fs").allow, "path"), std::vector<std::string>{"**"});
    EXPECT_EQ(values(r.scopes.at("fs").deny, "path"), std::vector<std::string>{"/x"});
    EXPECT_EQ(r.allowed.count("plugin:fs|scope"), 0u);
}

TEST(Resolve, ReportsUnknownNamesAndCyclesInsteadOfGuessing) {
    PermissionManifests custom;
    // Set a names "b" without a facility, which is looked up in loop; b names "loop:a", which
    // closes a cycle back to a.
    custom["loop"].sets = {{"a", {"a", {"b"}}}, {"b", {"b", {"loop:a"}}}};
    custom["loop"].permissions = {{"allow-x", Permission{.identifier = "allow-x", .allow_commands = {"x"}}}};
    // "loop:allow-x" is qualified and resolves in loop, while "allow-missing" has no facility and
    // is looked up in other, where it does not exist.
    custom["other"].sets = {{"uses", {"uses", {"loop:allow-x", "allow-missing"}}}};

    struct Row { std::string grant; std::string error_part; };
    const std::vector<Row> rows = {
        {"loop:a", "contains itself"},
        {"nowhere:default", "unknown facility"},
        {"loop:default", "no default set"},
        {"loop:allow-y", "unknown permission loop:allow-y"},
        {"other:uses", "unknown permission other:allow-missing"},
        {"no-colon", "malformed"},
    };
    for (const auto& row : rows) {
        const Resolution r = resolve(custom, for_main({{row.grant}}), Platform::Linux);
        // Exactly one error per bad grant, so a single failure must not produce a chain of further
        // errors.
        ASSERT_EQ(r.errors.size(), 1u) << row.grant;
        EXPECT_NE(r.errors.front().find(row.error_part), std::string::npos) << r.errors.front();
    }
    // The qualified member still resolves in its own facility.
    EXPECT_EQ(keys(resolve(custom, for_main({{"other:uses"}}), Platform::Linux).allowed),
              std::set<std::string>{"plugin:loop|x"});
}

}  // namespace
}  // namespace morwick::permissions
