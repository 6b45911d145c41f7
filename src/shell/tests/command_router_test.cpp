/*
 * Checks how CommandRouter dispatches one call and what it answers. The router is built from a
 * key, the main permission table and an origin. It gets two facilities ("fs", "app") and its own
 * handler. Names of the form "plugin:<family>|<command>" go to the facility registered under that
 * family, and other names go to the own handler. Each case routes one call and expects exactly one
 * reply. The expected replies show the order of checks: a wrong key fails first, then the
 * permission table and the page's origin and window, and only then a missing or declining handler
 * gives "not found". Control characters in a name come back escaped in the error text.
 */
#include <gtest/gtest.h>

#include "shell/command_router.hpp"
#include "shell/facility.hpp"

namespace morwick::shell {
namespace {

// Cases that should pass hand the router this same key. Every other key string, including an empty
// one, must get "Invalid invoke key".
constexpr const char* key = "rE3=fxQv0a[7w&kZ+b.P";
constexpr const char* origin = "morwick://localhost";

// One routing case. `label` names the case, `key` is what the page presents, and `kind` with
// `text` is the single reply expected.
struct RouteCase {
    std::string label;
    std::string key;
    std::string name;
    std::string origin;
    std::string window;
    CommandReply::Kind kind;
    std::string text;  // the error, or the answering handler's mark
};

// Makes gtest print only the label in failure output, instead of a dump of every field.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.label; }

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, SendsEachCallWhereItBelongs) {
    // Static, so the permission table is built once and shared by all cases.
    static const auto allowed = permissions::main_allowed_commands();
    CommandRouter router(key, allowed, origin);
    // Answers only read_dir. Returning false for any other name is what makes the allowed but
    // unbuilt "plugin:fs|mkdir" come back as "not found".
    router.add_facility("fs", [](const CommandCall& call, const Respond& respond) {
        if (call.name != "read_dir") return false;
        respond(CommandReply::ok("fs:" + call.name));
        return true;
    });
    // Throws instead of answering. The "handler throws" case expects the exception's message as
    // the error reply.
    router.add_facility("app", [](const CommandCall& call, const Respond&) -> bool {
        if (call.name == "version") throw std::runtime_error("version unavailable");
        return false;
    });
    // Takes names without the "plugin:" form. Only debug_log is claimed, so "Debug_log" is not
    // found: name matching is case-sensitive.
    router.set_handler([](const CommandCall& call, const Respond& respond) {
        if (call.name != "debug_log") return false;
        respond(CommandReply::ok("app:" + call.name));
        return true;
    });

    const auto& c = GetParam();
    CommandCall call;
    call.name = c.name;
    call.origin = c.origin;
    call.window_label = c.window;
    std::vector<CommandReply> replies;
    // Errors must also arrive through the callback rather than as exceptions, since the test
    // requires exactly one reply in every case.
    router.route(c.key, call, [&](CommandReply r) { replies.push_back(std::move(r)); });

    ASSERT_EQ(replies.size(), 1u) << c.label;
    EXPECT_EQ(replies[0].kind, c.kind) << c.label;
    if (c.kind == CommandReply::Kind::Error) EXPECT_EQ(replies[0].error, c.text) << c.label;
    else EXPECT_EQ(replies[0].value, c.text) << c.label;
}

using K = CommandReply::Kind;
// "plugin:fs|remove\r\nx" fails the permission check, while "plugin:fs|mkdir" passes it and is
// then not found. This shows the table is consulted before any handler.
INSTANTIATE_TEST_SUITE_P(Calls, Routing, ::testing::Values(
    RouteCase{"own command", key, "debug_log", origin, "main", K::Value, "app:debug_log"},
    RouteCase{"facility command", key, "plugin:fs|read_dir", origin, "main", K::Value, "fs:read_dir"},
    RouteCase{"stale key", "rE3=fxQv0a[7w&kZ+b.Q", "debug_log", origin, "main", K::Error, "Invalid invoke key"},
    RouteCase{"no key", "", "plugin:fs|read_dir", origin, "main", K::Error, "Invalid invoke key"},
    RouteCase{"key prefix", "rE3=fxQv0a", "debug_log", origin, "main", K::Error, "Invalid invoke key"},
    RouteCase{"unknown own command", key, "Debug_log", origin, "main", K::Error, "Command Debug_log not found"},
    RouteCase{"trailing blank", key, "debug_log ", origin, "main", K::Error, "Command debug_log  not found"},
    RouteCase{"name with a line break", key, "debug_log\n2026-12-16 17:00:00.000  INFO x: y", origin, "main", K::Error,
              "Command debug_log\\n2026-12-16 17:00:00.000  INFO x: y not found"},
    RouteCase{"name with a line break outside the table", key, "plugin:fs|remove\r\nx", origin, "main", K::Error,
              "Command plugin:fs|remove\\r\\nx not allowed by ACL"},
    RouteCase{"command outside the table", key, "plugin:fs|remove", origin, "main", K::Error,
              "Command plugin:fs|remove not allowed by ACL"},
    RouteCase{"allowed but not built", key, "plugin:fs|mkdir", origin, "main", K::Error,
              "Command plugin:fs|mkdir not found"},
    RouteCase{"allowed, family missing", key, "plugin:window|minimize", origin, "main", K::Error,
              "Command plugin:window|minimize not found"},
    RouteCase{"foreign page, facility", key, "plugin:fs|read_dir", "https://example.com", "main", K::Error,
              "Command plugin:fs|read_dir not allowed by ACL"},
    RouteCase{"foreign page, own command", key, "debug_log", "https://example.com", "main", K::Error,
              "Command debug_log not allowed by ACL"},
    RouteCase{"other window", key, "plugin:fs|read_dir", origin, "second", K::Error,
              "Command plugin:fs|read_dir not allowed by ACL"},
    RouteCase{"handler throws", key, "plugin:app|version", origin, "main", K::Error, "version unavailable"}),
    [](const auto& info) {
        std::string name;
        // Turns the label into a valid test name by replacing each non-alphanumeric character with
        // '_'. For example, "foreign page, facility" becomes "foreign_page__facility". The cast
        // keeps isalnum defined for chars with the high bit set.
        for (char ch : info.param.label) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// A channel id is read only from a string "__CHANNEL__:" followed by digits. A string with no
// digits, a string with trailing non-digits, or a non-string all give nullopt.
TEST(ChannelArgument, ReadsOnlyWellFormedChannelIds) {
    EXPECT_EQ(channel_id(Json("__CHANNEL__:17")), 17u);
    EXPECT_EQ(channel_id(Json("__CHANNEL__:")), std::nullopt);
    EXPECT_EQ(channel_id(Json("__CHANNEL__:1x")), std::nullopt);
    EXPECT_EQ(channel_id(Json(17)), std::nullopt);
}

}  // namespace
}  // namespace morwick::shell
