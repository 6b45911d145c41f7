/*
 * Tests the runtime checks. opener_url_allowed is tried against the opener scope from
 * main_global_scopes, GlobPattern against compilation and label matching, and acl_check against
 * bridge calls using the main command table and the page origin. The URL and bridge cases are
 * parameterised, and each case prints as its URL or as command, window and origin, so a failure
 * names its input. The static tables are built once per suite and shared by every case.
 */
#include <gtest/gtest.h>

#include "lib/permissions/bridge_check.hpp"

namespace morwick::permissions {
namespace {

struct UrlCase {
    std::string url;
    bool allowed;
};

// PrintToString escapes control characters, so the cases holding a newline, a tab or a NUL show up
// readably in failure output.
std::ostream& operator<<(std::ostream& os, const UrlCase& c) { return os << ::testing::PrintToString(c.url); }

class OpenerScope : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenerScope, OpensOnlyTheFourUrlKinds) {
    // Built once; the opener part allows mailto, tel, http and https URLs.
    static const GlobalScopes scopes = main_global_scopes();
    EXPECT_EQ(opener_url_allowed(scopes, GetParam().url), GetParam().allowed) << GetParam().url;
}

// A scheme alone is not enough: a single slash after https, no scheme at all and the empty string
// must all be refused.
INSTANTIATE_TEST_SUITE_P(Urls, OpenerScope, ::testing::Values(
    UrlCase{"https://example.com/zentrova?lang=de#x", true},
    UrlCase{"http://localhost:8080/", true},
    UrlCase{"mailto:support@example.com", true},
    UrlCase{"tel:+49301234567", true},
    UrlCase{"HTTPS://Example.com/", true},  // schemes are case-insensitive
    UrlCase{"file:///etc/passwd", false},
    UrlCase{"FILE:///etc/passwd", false},
    UrlCase{"javascript:alert(1)", false},
    UrlCase{"data:text/html,<script>alert(1)</script>", false},
    UrlCase{"ftp://example.com/", false},
    UrlCase{"smb://host/share", false},
    UrlCase{"https:/example.com", false},
    UrlCase{"/etc/passwd", false},
    UrlCase{"example.com", false},
    UrlCase{"", false},
    // what a URL parser would strip or reinterpret must not slip past the check
    UrlCase{" file:///etc/passwd", false},
    UrlCase{"https://example.com/\nfile:///etc/passwd", false},
    UrlCase{"https://example.com/a b", false},
    UrlCase{"ht\ttps://example.com", false},
    UrlCase{std::string("https://example.com\0/x", 22), false}));

TEST(OpenerScopeRules, DenyWinsAndNoScopeOpensNothing) {
    GlobalScopes scopes = main_global_scopes();
    // The added deny sits beside the default https allow: the first URL matches both and must be
    // refused, while the second matches only the allow.
    scopes["opener"].deny.push_back(Json{{"url", "https://blocked.example/*"}});
    EXPECT_FALSE(opener_url_allowed(scopes, "https://blocked.example/page"));
    EXPECT_TRUE(opener_url_allowed(scopes, "https://fine.example/page"));
    // With no opener entry in the scopes nothing opens, not even https.
    EXPECT_FALSE(opener_url_allowed(GlobalScopes{}, "https://fine.example/page"));
}

TEST(GlobPattern, CompilesAndMatchesLabels) {
    // compile gives an empty optional for the empty pattern.
    EXPECT_FALSE(GlobPattern::compile(""));
    const auto main = GlobPattern::compile("main");
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->matches("main"));
    // Matching is case-sensitive, and a plain pattern must match the whole label.
    EXPECT_FALSE(main->matches("Main"));
    EXPECT_FALSE(main->matches("main-2"));
    const auto any = GlobPattern::compile("pane-*");
    ASSERT_TRUE(any);
    EXPECT_TRUE(any->matches("pane-1"));
    EXPECT_FALSE(any->matches("main"));
}

struct BridgeCase {
    std::string name, window, origin;
    // Empty when the call must pass; otherwise it holds the exact error text of the refusal.
    std::optional<std::string> refusal;
};

std::ostream& operator<<(std::ostream& os, const BridgeCase& c) {
    return os << c.name << " from " << c.window << " at " << c.origin;
}

class BridgeGate : public ::testing::TestWithParam<BridgeCase> {};

// Calls at this origin count as the own page; the cases expect any other origin, the empty one
// included, to be refused.
constexpr const char* kAppOrigin = "morwick://localhost";

TEST_P(BridgeGate, RefusesWithTheAclText) {
    static const AllowedCommands table = main_allowed_commands();
    const auto& c = GetParam();
    CommandCall call;
    call.name = c.name;
    call.window_label = c.window;
    call.origin = c.origin;
    const auto checked = acl_check(table, call, kAppOrigin);
    // A pass maps to nullopt and a refusal to its error text, so one comparison checks both the
    // outcome and the message.
    EXPECT_EQ(checked ? std::nullopt : std::optional<std::string>(checked.error()), c.refusal);
}

// Refusals cover a command missing from the table, a foreign or empty call origin, and a window
// other than "main".
INSTANTIATE_TEST_SUITE_P(Calls, BridgeGate, ::testing::Values(
    BridgeCase{"plugin:fs|read_dir", "main", kAppOrigin, std::nullopt},
    BridgeCase{"plugin:window|toggle_maximize", "main", kAppOrigin, std::nullopt},
    BridgeCase{"plugin:fs|remove", "main", kAppOrigin, "Command plugin:fs|remove not allowed by ACL"},
    BridgeCase{"plugin:window|set_title", "main", kAppOrigin, "Command plugin:window|set_title not allowed by ACL"},
    BridgeCase{"plugin:fs|read_dir", "main", "https://evil.example", "Command plugin:fs|read_dir not allowed by ACL"},
    BridgeCase{"plugin:fs|read_dir", "main", "", "Command plugin:fs|read_dir not allowed by ACL"},
    BridgeCase{"plugin:fs|read_dir", "other", kAppOrigin, "Command plugin:fs|read_dir not allowed by ACL"},
    // the application's own commands are not governed by the table
    BridgeCase{"debug_log", "main", kAppOrigin, std::nullopt},
    BridgeCase{"open_log_dir", "main", kAppOrigin, std::nullopt}));

// With an empty application origin no call may pass; this call leaves its own origin unset.
TEST(BridgeGateOrigin, AnEmptyAppOriginAdmitsNoPage) {
    CommandCall call;
    call.name = "plugin:fs|read_dir";
    call.window_label = "main";
    EXPECT_FALSE(acl_check(main_allowed_commands(), call, "").ok());
}

}  // namespace
}  // namespace morwick::permissions
