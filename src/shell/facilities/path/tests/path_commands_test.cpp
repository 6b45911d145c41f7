/*
 * Calls the join handler directly and checks joined results, argument refusals and NUL rejection.
 */
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "path_commands.hpp"

using namespace morwick;

namespace {

std::optional<CommandReply> call(const std::string& name, Json args) {
    CommandCall c;
    c.name = name;
    c.args = std::move(args);
    std::optional<CommandReply> reply;
    // A command the handler declines comes back empty rather than as a reply.
    if (!path_facility::make_path_handler()(c, [&](CommandReply r) { reply = std::move(r); })) return std::nullopt;
    return reply;
}

struct JoinCase {
    std::vector<std::string> parts;
    std::string joined;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << Json(c.parts).dump() << " -> " << c.joined; }

class Join : public ::testing::TestWithParam<JoinCase> {};

TEST_P(Join, JoinsAndResolves) {
    auto reply = call("join", {{"paths", GetParam().parts}});
    ASSERT_TRUE(reply && !reply->is_error());
    EXPECT_EQ(reply->value, GetParam().joined);
}

// An absolute part starts over, and ".." past the root stays there: "/home/u/out" +
// "sub/./../../../../x" climbs out, down to "/", then gives "/x". "..hidden.png" is an ordinary
// name, not a parent step.
INSTANTIATE_TEST_SUITE_P(
    Cases, Join,
    ::testing::Values(JoinCase{{"/home/u/out", "a.webp"}, "/home/u/out/a.webp"},
                      JoinCase{{"/home/u/out/", "a.webp"}, "/home/u/out/a.webp"},
                      JoinCase{{"/", "a.webp"}, "/a.webp"},
                      JoinCase{{"/home/u/out", "../a.webp"}, "/home/u/a.webp"},
                      JoinCase{{"/home/u/out", "sub/./../../../../x"}, "/x"},
                      JoinCase{{"/home/u/out", "/etc/passwd"}, "/etc/passwd"},
                      JoinCase{{"/photos", "résumé 1.JPG"}, "/photos/résumé 1.JPG"},
                      JoinCase{{"/photos", "..hidden.png"}, "/photos/..hidden.png"}));

TEST(JoinCommand, RefusesMalformedArgumentsAndLeavesOtherCommands) {
    // Three malformed forms: `paths` missing, a single text, and a list holding a number.
    for (Json args : {Json::object(), Json{{"paths", "/a"}}, Json{{"paths", {"/a", 3}}}}) {
        auto reply = call("join", args);
        ASSERT_TRUE(reply && reply->is_error());
        EXPECT_THAT(reply->error, ::testing::HasSubstr("`paths`"));
    }
    EXPECT_FALSE(call("normalize", Json::object()).has_value());
}

TEST(JoinCommand, RefusesAPartWithANulByte) {
    // Lengths are given explicitly so the NUL stays inside the text. The byte sits in the later
    // part in one case and in the first part in the other.
    for (Json parts : {Json{"/photos", std::string("a.png\0.webp", 11)}, Json{std::string("/photos\0/x", 10), "a.png"}}) {
        auto reply = call("join", {{"paths", parts}});
        ASSERT_TRUE(reply && reply->is_error()) << parts;
        EXPECT_THAT(reply->error, ::testing::HasSubstr("Invalid argument"));
    }
}

}  // namespace
