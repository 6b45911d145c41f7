/*
 * Checks the precomputed main command table against the resolver and against itself. The first
 * test resolves main_capability with the built manifests for the build platform and requires no
 * errors, no denials, and a table and scopes equal to the constants. Editing a manifest or the
 * capability without updating the constants therefore fails here. The other tests pin the number
 * of keys per facility and sample is_allowed decisions over windows, origins and malformed keys.
 */
#include <gtest/gtest.h>

#include "lib/permissions/resolve.hpp"

namespace morwick::permissions {
namespace {

TEST(MainTable, ConstantsEqualTheResolutionOfTheCapability) {
    // Resolving for the build target means platform-limited permissions are judged as they are on
    // this build.
    const Resolution r = resolve(build_permission_manifests(), main_capability(), build_platform());
    EXPECT_TRUE(r.errors.empty());
    // denied is filled only from deny_commands, so an empty table means no resolved permission
    // denies a command on this target.
    EXPECT_TRUE(r.denied.empty());
    EXPECT_EQ(r.allowed, main_allowed_commands());
    EXPECT_EQ(r.scopes, main_global_scopes());
}

TEST(MainTable, HoldsTheKeysOfEachFacility) {
    const AllowedCommands table = main_allowed_commands();
    // 116 is the sum of the per-facility counts below: 8+3+4+9+5+22+2+8+2+1+12+4+4+32.
    EXPECT_EQ(table.size(), 116u);
    std::map<std::string, std::size_t> per_facility;
    for (const auto& [key, grants] : table) {
        ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
        const auto bar = key.find('|');
        ASSERT_NE(bar, std::string::npos) << key;
        // 7 is the length of "plugin:"; the facility is the text between it and the bar, such as
        // "fs" in "plugin:fs|read_dir".
        ++per_facility[key.substr(7, bar - 7)];
        // Each key holds exactly one grant, the shared grant of the capability, with the single
        // window pattern "main" and no webview patterns.
        ASSERT_EQ(grants.size(), 1u);
        EXPECT_EQ(grants.front().origin, GrantOrigin::Local);
        ASSERT_EQ(grants.front().windows.size(), 1u);
        EXPECT_EQ(grants.front().windows.front().text(), "main");
        EXPECT_TRUE(grants.front().webviews.empty());
    }
    // The counts are per plugin name with the core: prefix already removed, so core:window is
    // counted under window.
    const std::map<std::string, std::size_t> expected = {
        {"app", 8},   {"dialog", 3},  {"event", 4},   {"fs", 9},      {"image", 5},
        {"menu", 22}, {"opener", 2},  {"path", 8},    {"process", 2}, {"resources", 1},
        {"tray", 12}, {"updater", 4}, {"webview", 4}, {"window", 32}};
    EXPECT_EQ(per_facility, expected);
}

struct CallCase {
    std::string key;
    std::string window;
    bool local;
    bool allowed;
};

std::ostream& operator<<(std::ostream& os, const CallCase& c) {
    return os << c.key << " from " << c.window << (c.local ? " (own page)" : " (other origin)");
}

class MainWindowCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(MainWindowCall, IsDecidedByTheTable) {
    static const AllowedCommands table = main_allowed_commands();
    const auto& c = GetParam();
    // The case's window serves as both the window and the webview label; local says whether the
    // page is the application's own.
    EXPECT_EQ(is_allowed(table, c.key, Caller{c.window, c.window, c.local}), c.allowed);
}

// Keys must match exactly, so a trailing space or an upper-case facility is refused; debug_log is
// absent from the table and is refused here, although the bridge check in checks_test passes it.
INSTANTIATE_TEST_SUITE_P(Samples, MainWindowCall, ::testing::Values(
    CallCase{"plugin:window|toggle_maximize", "main", true, true},
    CallCase{"plugin:fs|read_dir", "main", true, true},
    CallCase{"plugin:fs|write_file", "main", true, true},
    CallCase{"plugin:opener|open_url", "main", true, true},
    CallCase{"plugin:updater|download_and_install", "main", true, true},
    CallCase{"plugin:fs|remove", "main", true, false},
    CallCase{"plugin:window|set_title", "main", true, false},
    CallCase{"plugin:window|maximize", "main", true, false},
    CallCase{"plugin:webview|create_webview_window", "main", true, false},
    CallCase{"plugin:opener|open_path", "main", true, false},
    CallCase{"plugin:fs|read_dir ", "main", true, false},
    CallCase{"plugin:FS|read_dir", "main", true, false},
    CallCase{"debug_log", "main", true, false},
    // a page from any other origin is granted nothing
    CallCase{"plugin:fs|read_dir", "main", false, false},
    CallCase{"plugin:window|minimize", "main", false, false},
    // only the label "main" matches the window pattern
    CallCase{"plugin:fs|read_dir", "settings", true, false},
    CallCase{"plugin:fs|read_dir", "main2", true, false},
    CallCase{"plugin:fs|read_dir", "", true, false}));

}  // namespace
}  // namespace morwick::permissions
