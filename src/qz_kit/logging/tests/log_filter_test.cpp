/*
 * Tests LogFilter::parse and what the result admits. A directive is "category=level", and
 * directives are separated by commas. A category matches by plain-text prefix, and the longest
 * matching directive decides wherever it stands. A category that matches no directive is refused,
 * even at ERROR. ceiling() is the least severe level any directive admits, or kCeilingOff when no
 * valid directive is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qz_kit/logging/log_filter.hpp"

namespace qz_kit::logging {
namespace {

constexpr std::string_view kAppFilter = "morwick_desktop_lib=info,frontend=info";

struct FilterCase {
    std::string_view filter;
    Level level;
    std::string_view category;
    bool written;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, Admits) {
    const auto& c = GetParam();
    const auto filter = LogFilter::parse(c.filter, {});
    EXPECT_EQ(filter.admits(c.level, c.category), c.written) << c.filter << " / " << c.category;
}

// Both app directives admit Info and above; a category extended beyond a directive's text still
// matches, while one that is only a shorter prefix of a directive's category, or is empty, is
// refused.
INSTANTIATE_TEST_SUITE_P(
    AppFilter, FilterTable,
    ::testing::Values(FilterCase{kAppFilter, Level::Warn, "morwick_desktop_lib::focus", true},
                      FilterCase{kAppFilter, Level::Info, "morwick_desktop_lib::logging", true},
                      FilterCase{kAppFilter, Level::Error, "morwick_desktop_lib", true},
                      FilterCase{kAppFilter, Level::Debug, "morwick_desktop_lib::logging", false},
                      FilterCase{kAppFilter, Level::Trace, "frontend", false},
                      FilterCase{kAppFilter, Level::Info, "frontend", true},
                      // Plain-text prefix, not a path segment.
                      FilterCase{kAppFilter, Level::Info, "frontend_extra", true},
                      // Records of the platform libraries carry their own module paths.
                      FilterCase{kAppFilter, Level::Info, "qt.webengine", false},
                      FilterCase{kAppFilter, Level::Error, "morwick", false},
                      FilterCase{kAppFilter, Level::Error, "", false}));

// The longer category a::b wins over a in either order, empty items between commas are skipped,
// and an empty filter admits nothing.
INSTANTIATE_TEST_SUITE_P(
    Overlaps, FilterTable,
    ::testing::Values(FilterCase{"a=error,a::b=debug", Level::Debug, "a::b::c", true},
                      FilterCase{"a=error,a::b=debug", Level::Warn, "a::x", false},
                      FilterCase{"a::b=debug,a=error", Level::Debug, "a::b", true},
                      FilterCase{",,a=warn,", Level::Warn, "a", true},
                      FilterCase{"", Level::Error, "a", false}));

TEST(LogFilter, CeilingIsTheLeastSevereAdmittedLevel) {
    EXPECT_EQ(LogFilter::parse(kAppFilter, {}).ceiling(), static_cast<int>(Level::Info));
    EXPECT_EQ(LogFilter::parse("a=error,b=debug", {}).ceiling(), static_cast<int>(Level::Debug));
    EXPECT_EQ(LogFilter::parse("", {}).ceiling(), kCeilingOff);
    // An unknown level leaves no valid directive, so the ceiling is off just as for empty text.
    EXPECT_EQ(LogFilter::parse("a=loud", {}).ceiling(), kCeilingOff);
}

TEST(LogFilter, BadDirectiveIsReportedAndLeftOut) {
    std::vector<std::string> reports;
    // Four items are reported in order and left out: an unknown level, an empty category, no
    // equals sign, and an upper-case level name, which is refused; only the one valid directive is
    // kept.
    const auto filter = LogFilter::parse("frontend=loud,morwick_desktop_lib=info,=warn,bare,x=INFO",
                                         [&](std::string_view line) { reports.emplace_back(line); });
    ASSERT_EQ(filter.directives().size(), 1u);
    EXPECT_EQ(filter.directives()[0].category, "morwick_desktop_lib");
    ASSERT_EQ(reports.size(), 4u);
    const std::vector<std::string_view> quoted{"`frontend=loud`: ", "`=warn`: ", "`bare`: ", "`x=INFO`: "};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Each report starts with "ignoring ", quotes the item in backticks, stays on one line and
        // gives a reason after the quote.
        EXPECT_EQ(reports[i].rfind("ignoring ", 0), 0u) << reports[i];
        EXPECT_NE(reports[i].find(quoted[i]), std::string::npos) << reports[i];
        EXPECT_EQ(reports[i].find('\n'), std::string::npos);
        // 9 is the length of "ignoring ".
        EXPECT_GT(reports[i].size(), 9 + quoted[i].size()) << "a reason follows";
    }
}

}  // namespace
}  // namespace qz_kit::logging
