/*
 * Pins the exact text of formatted log lines: date, time with milliseconds, the level
 * right-aligned in five characters, category, colon, message and a closing line feed. A table
 * covers truncated milliseconds, positive and negative offsets that cross days and years, empty
 * and multi-line messages, and a time before 1970. stderr_line instead keeps the caller's level
 * text in brackets.
 */
#include <gtest/gtest.h>

#include "qz_kit/logging/line_format.hpp"
#include "test_support.hpp"

namespace qz_kit::logging {
namespace {

using namespace testing;

TEST(LineFormat, StartLineExample) {
    EXPECT_EQ(format_line(utc(2025, 1, 31, 12, 34, 56, 789), seconds(0), Level::Info, kLoggingCategory,
                          "app start version=0.4.7"),
              "2025-01-31 12:34:56.789  INFO morwick_desktop_lib::logging: app start version=0.4.7\n");
}

struct LineCase {
    TimePoint at;
    seconds offset;
    Level level;
    std::string_view category;
    std::string_view message;
    std::string_view expected;
};

class LineFormatTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineFormatTable, Formats) {
    const auto& c = GetParam();
    EXPECT_EQ(format_line(c.at, c.offset, c.level, c.category, c.message), c.expected);
}

// Each expected text is compared whole, so any change to spacing, padding or the closing line feed
// fails here.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFormatTable,
    ::testing::Values(
        // Milliseconds are cut, not rounded.
        LineCase{utc(2025, 1, 31, 23, 59, 59, 999) + microseconds(999), seconds(0), Level::Warn, kFocusCategory,
                 "window main not found",
                 "2025-01-31 23:59:59.999  WARN morwick_desktop_lib::focus: window main not found\n"},
        // UTC+8 at 19:00 UTC is 03:00 the next local day.
        LineCase{utc(2025, 1, 31, 19), hours(8), Level::Error, kLoggingCategory, "x",
                 "2025-02-01 03:00:00.000 ERROR morwick_desktop_lib::logging: x\n"},
        // Negative offsets cross back over midnight and year ends.
        LineCase{utc(2025, 1, 1, 2, 5, 7, 40), hours(-5), Level::Debug, "a", "b",
                 "2024-12-31 21:05:07.040 DEBUG a: b\n"},
        LineCase{utc(2025, 3, 2), seconds(0), Level::Trace, "t", "", "2025-03-02 00:00:00.000 TRACE t: \n"},
        // Verbatim message: a line break continues on the next physical line, nothing escaped.
        LineCase{utc(2025, 3, 2), seconds(0), Level::Info, kFrontendCategory, "a\nb \"q\" \t\x1b[0m",
                 "2025-03-02 00:00:00.000  INFO frontend: a\nb \"q\" \t\x1b[0m\n"},
        LineCase{utc(1969, 12, 31, 23, 59, 59, 500), seconds(0), Level::Info, "c", "m",
                 "1969-12-31 23:59:59.500  INFO c: m\n"}));

TEST(LineFormat, StandardErrorLineKeepsLevelText) {
    EXPECT_EQ(stderr_line(utc(2025, 1, 31, 12, 34, 56, 789), seconds(0), "ERROR", "x"),
              "2025-01-31 12:34:56.789 [ERROR] x\n");
    // A one-hour offset turns 12:34 UTC into 13:34; the level text is copied as given, lower case
    // included, and the message's line break is not escaped.
    EXPECT_EQ(stderr_line(utc(2025, 1, 31, 12, 34, 56, 789), hours(1), "warn", "a\nb"),
              "2025-01-31 13:34:56.789 [warn] a\nb\n");
}

}  // namespace
}  // namespace qz_kit::logging
