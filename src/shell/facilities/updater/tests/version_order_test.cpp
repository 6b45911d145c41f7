/*
 * Table-driven tests of compare_versions. Each row names two version texts and the expected sign,
 * and the test checks that sign in both orders, so swapping the arguments must flip it. A second
 * test feeds texts that are no version and expects an error rather than an order.
 */
#include <gtest/gtest.h>

#include "version_order.hpp"

using morwick::updater::compare_versions;

namespace {

struct Ordered {
    const char* a;
    const char* b;
    // Always -1, 0 or 1; the test reduces the result to its sign before comparing.
    int expected;  // sign of compare(a, b)
};

class VersionOrder : public ::testing::TestWithParam<Ordered> {};

TEST_P(VersionOrder, ComparesByNumericParts) {
    const auto& c = GetParam();
    auto result = compare_versions(c.a, c.b);
    ASSERT_TRUE(result) << result.error();
    // compare_versions promises only a sign, so (x > 0) - (x < 0) maps any result onto -1, 0 or 1,
    // e.g. 7 gives 1 - 0 = 1.
    EXPECT_EQ((*result > 0) - (*result < 0), c.expected) << c.a << " vs " << c.b;
    // The same pair swapped must give the opposite sign; for equal rows, -0 is still 0.
    auto reverse = compare_versions(c.b, c.a);
    ASSERT_TRUE(reverse);
    EXPECT_EQ((*reverse > 0) - (*reverse < 0), -c.expected);
}

// Rows cover the edge cases: "0.4" equals "0.4.0" because missing parts count as 0, "+build.5" is
// dropped, and "alpha.1" sorts before "alpha.beta" because numeric identifiers come first. The
// last row uses the largest value a std::uint64_t holds.
INSTANTIATE_TEST_SUITE_P(Table, VersionOrder,
                         ::testing::Values(Ordered{"0.4.10", "0.4.9", 1}, Ordered{"0.5.0", "0.4.7", 1},
                                           Ordered{"1.0.0", "0.99.99", 1}, Ordered{"0.4.7", "0.4.7", 0},
                                           Ordered{"0.4.7+build.5", "0.4.7", 0}, Ordered{"v0.4.8", "0.4.7", 1},
                                           Ordered{"0.4", "0.4.0", 0}, Ordered{"0.4.7.1", "0.4.7", 1},
                                           Ordered{"0.5.0-beta.1", "0.5.0", -1}, Ordered{"0.5.0-beta.1", "0.4.7", 1},
                                           Ordered{"1.0.0-alpha", "1.0.0-alpha.1", -1},
                                           Ordered{"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
                                           Ordered{"1.0.0-beta.2", "1.0.0-beta.11", -1},
                                           Ordered{"1.0.0-rc.1", "1.0.0-beta.11", 1},
                                           Ordered{"18446744073709551615.0.0", "1.0.0", 1}));

TEST(VersionOrder, RefusesTextsThatAreNoVersion) {
    // "1..2" and "" leave an empty numeric part, "-1.0.0" has nothing before its dash, "1.0.0-"
    // and "1.0.0-a..b" have empty pre-release identifiers, and twenty nines overflow
    // std::uint64_t.
    for (const char* bad : {"", "latest", "1..2", "1.2.x", "-1.0.0", "1.0.0-", "1.0.0-a..b", "99999999999999999999.0.0"})
        EXPECT_FALSE(compare_versions(bad, "0.4.7")) << bad;
}

}  // namespace
