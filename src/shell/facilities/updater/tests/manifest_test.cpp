/*
 * Tests parse_manifest against a table of manifest answers and two further cases. Each table row
 * names either the package URL it must yield or a fragment of the refusal text. The two further
 * tests cover the fields kept besides the URL, including the parsed answer itself, and the nesting
 * limit, which must refuse too-deep input with one fixed message.
 */
#include <gtest/gtest.h>

#include <string>

#include "manifest.hpp"

using morwick::updater::parse_manifest;

namespace {

// One row of the table: an accepting row sets url and leaves error null, a refusing row does the
// reverse, because the test body branches on url alone.
struct Case {
    const char* name;
    const char* text;
    const char* url;    // expected, or nullptr for a refusal
    const char* error;  // part of the refusal text
};

// Makes gtest name a failing row by its name field instead of printing the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ManifestParsing : public ::testing::TestWithParam<Case> {};

TEST_P(ManifestParsing, ReadsThePlatformEntryOrRefuses) {
    const auto& c = GetParam();
    auto m = parse_manifest(c.text);
    // Every accepting row must also yield version 0.5.0 and signature c2ln, so a new accepting row
    // has to carry both values.
    if (c.url) {
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ(m->url, c.url);
        EXPECT_EQ(m->version, "0.5.0");
        EXPECT_EQ(m->signature, "c2ln");
    } else {
        ASSERT_FALSE(m);
        // Refusals are matched by substring, so a row's error needs only a distinctive part of the
        // message.
        EXPECT_NE(m.error().find(c.error), std::string::npos) << m.error();
    }
}

// The platforms row must pick the linux-x86_64 entry over the windows one, and the
// platform-missing row shows that this is the name looked up. The direct row shows top-level url
// and signature are read when there is no platforms object.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestParsing,
    ::testing::Values(
        Case{"platforms", R"({"version":"0.5.0","notes":"n","pub_date":"2026-12-01T00:00:00Z","platforms":{
              "windows-x86_64":{"url":"https://h/w.exe","signature":"x"},
              "linux-x86_64":{"url":"https://h/morwick","signature":"c2ln"}}})",
             "https://h/morwick", nullptr},
        Case{"direct", R"({"version":"0.5.0","url":"https://h/direct","signature":"c2ln"})", "https://h/direct", nullptr},
        Case{"not json", "<html>502 Bad Gateway</html>", nullptr, "not JSON"},
        Case{"not an object", R"(["0.5.0"])", nullptr, "not a JSON object"},
        Case{"no version", R"({"url":"https://h/d","signature":"c2ln"})", nullptr, "`version` is missing"},
        Case{"version a number", R"({"version":5,"url":"https://h/d","signature":"c2ln"})", nullptr, "not a text"},
        Case{"platform missing", R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"x"}}})",
             nullptr, "no entry for the platform linux-x86_64"},
        Case{"no signature", R"({"version":"0.5.0","platforms":{"linux-x86_64":{"url":"https://h/m"}}})", nullptr,
             "platforms.linux-x86_64.`signature` is missing"},
        Case{"plain http package", R"({"version":"0.5.0","url":"http://h/d","signature":"c2ln"})", nullptr, "not https"},
        Case{"notes not text", R"({"version":"0.5.0","notes":["a"],"url":"https://h/d","signature":"c2ln"})", nullptr,
             "`notes` is not a text"}));

TEST(Manifest, KeepsNotesDateAndTheWholeAnswer) {
    auto m = parse_manifest(R"({"version":"0.5.0","notes":"line one\nline two","pub_date":"2026-12-01","url":"https://h/d","signature":"c2ln","extra":1})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->notes, "line one\nline two");
    EXPECT_EQ(m->pub_date, "2026-12-01");
    EXPECT_EQ(m->raw["extra"], 1);
    // A null notes value is accepted and read as empty text, unlike the array that the table
    // refuses.
    auto bare = parse_manifest(R"({"version":"0.5.0","notes":null,"url":"https://h/d","signature":"c2ln"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->notes, "");
}

TEST(Manifest, RefusesNestingDeeperThanTheLimitBeforeBuildingAnything) {
    // Builds an object whose extra field holds levels − 1 nested arrays, so the whole answer is
    // levels deep. For example, nested(64) is the object plus 63 arrays and is accepted, while
    // nested(65) is refused.
    const auto nested = [](std::size_t levels) {
        return R"({"version":"0.5.0","url":"https://h/d","signature":"c2ln","extra":)" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    EXPECT_TRUE(parse_manifest(nested(64)));
    const auto deep = parse_manifest(nested(65));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "update manifest: the answer is nested deeper than 64 levels");
    // Far beyond what a recursive copy of the answer survives, inside a manifest that is
    // otherwise whole: only the depth check refuses it.
    const auto huge = parse_manifest(nested(100'000));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "update manifest: the answer is nested deeper than 64 levels");
}

}  // namespace
