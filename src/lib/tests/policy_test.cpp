/*
 * Tests page_policy, which adds the nonce and hashes to script-src and the nonce to style-src.
 * Also tests with_policy_meta, which puts an escaped policy meta tag first in the head, and
 * fresh_nonce.
 */
#include <gtest/gtest.h>

#include "lib/assets/content_security_policy.hpp"

namespace morwick {
namespace {

struct PolicyCase {
    std::string configured;
    std::string expected;
};

class PagePolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PagePolicy, AddsTheNonceAndHashesWhereTheyBelong) {
    // Script hashes and page hashes all go into script-src after the nonce, scripts first:
    // 'nonce-N' 'sha256-A' 'sha256-B' 'sha256-P'.
    const std::string_view scripts[] = {"'sha256-A'", "'sha256-B'"};
    const std::string_view page[] = {"'sha256-P'"};
    EXPECT_EQ(page_policy(GetParam().configured, "N", scripts, page), GetParam().expected);
}

// In the second case the empty directive between ";  ;" is dropped, and the missing script-src and
// style-src directives are added at the end.
INSTANTIATE_TEST_SUITE_P(Policies, PagePolicy, ::testing::Values(
    PolicyCase{"default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:",
               "default-src 'self'; script-src 'self' 'nonce-N' 'sha256-A' 'sha256-B' 'sha256-P'; "
               "style-src 'self' 'unsafe-inline' 'nonce-N'; img-src 'self' data: blob:"},
    // script-src-elem is another directive, not script-src
    PolicyCase{"script-src-elem 'self';  ; object-src 'none'",
               "script-src-elem 'self'; object-src 'none'; script-src 'nonce-N' 'sha256-A' 'sha256-B' 'sha256-P'; "
               "style-src 'nonce-N'"}));

TEST(PolicyMeta, GoesFirstIntoTheHeadAndCannotBreakOutOfItsAttribute) {
    EXPECT_EQ(with_policy_meta("<html><head lang=\"en\"><script src=a></script></head></html>", "x"),
              "<html><head lang=\"en\"><meta http-equiv=\"Content-Security-Policy\" content=\"x\"><script src=a>"
              "</script></head></html>");
    // "<header>" is not taken for the head, but uppercase "<HEAD>" is. The quote, angle brackets
    // and ampersand in the content are escaped.
    EXPECT_EQ(with_policy_meta("<header></header><HEAD></HEAD>", "a\"b<c>&"),
              "<header></header><HEAD><meta http-equiv=\"Content-Security-Policy\" content=\"a&quot;b&lt;c&gt;&amp;\">"
              "</HEAD>");
    // Without a head, the meta tag goes at the very start of the text.
    EXPECT_EQ(with_policy_meta("<p>no head</p>", "x"),
              "<meta http-equiv=\"Content-Security-Policy\" content=\"x\"><p>no head</p>");
}

TEST(PolicyNonce, IsFreshEachTime) {
    const auto a = fresh_nonce();
    EXPECT_EQ(a.size(), 24u);
    // Two calls in a row must give different nonces.
    EXPECT_NE(a, fresh_nonce());
}

}  // namespace
}  // namespace morwick
