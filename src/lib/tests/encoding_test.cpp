/*
 * Checks Z85 encoding against its reference vector and its refusal of input whose length is not a
 * multiple of four. Also checks Base64 both ways on the RFC 4648 vectors plus one binary case, and
 * that malformed text is refused.
 */
#include <gtest/gtest.h>

#include "lib/encoding/base64.hpp"
#include "lib/encoding/z85.hpp"

namespace morwick {
namespace {

TEST(Z85, EncodesTheReferenceVectorAndRefusesPartialGroups) {
    const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    const std::uint8_t extremes[] = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(z85_encode(extremes), "00000%nSc0");
    // 5 bytes is not a whole number of 4-byte groups, so the encoder gives nullopt; 8 bytes is two
    // groups and gives 10 characters.
    EXPECT_EQ(z85_encode(std::span<const std::uint8_t>(hello, 5)), std::nullopt);
    EXPECT_EQ(z85_encode(std::span<const std::uint8_t>(hello, 16 / 2)).value().size(), 10u);
}

struct Base64Case {
    std::string plain;
    std::string text;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

// Each case is tested both ways: the bytes must encode to the text, and the text must decode back
// to the same bytes.
TEST_P(Base64, RoundTripsTheStandardForm) {
    const auto& c = GetParam();
    const std::vector<std::uint8_t> bytes(c.plain.begin(), c.plain.end());
    EXPECT_EQ(base64_encode(bytes), c.text);
    EXPECT_EQ(base64_decode(c.text), bytes);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64, ::testing::Values(
    Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
    Base64Case{"foob", "Zm9vYg=="}, Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
    Base64Case{std::string("\0\xff\x10", 3), "AP8Q"}));

TEST(Base64Decode, RefusesTextThatIsNotBase64) {
    // "Zm9" is three characters, not a multiple of four, and '*' is not in the alphabet.
    EXPECT_EQ(base64_decode("Zm9"), std::nullopt);
    EXPECT_EQ(base64_decode("Zm9*"), std::nullopt);
}

}  // namespace
}  // namespace morwick
