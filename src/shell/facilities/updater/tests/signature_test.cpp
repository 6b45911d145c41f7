/*
 * Tests the signature layer on its own: parse_public_key, parse_signature, PackageDigest and
 * verify_digest, with keys and signatures made by TestSigner. The cases cover a good signature,
 * every single-bit change to the package, another key with the same or another key id, changed
 * signature bytes, and malformed signature files that must all give one message.
 */
#include <gtest/gtest.h>

#include "signature.hpp"
#include "test_signer.hpp"

using namespace morwick;
using namespace morwick::updater;
using morwick::updater::testing::TestSigner;

namespace {

// Runs the chain in order and returns the first failure, so a parse error and a failed check both
// show up as a refusal.
Result<void> check(std::string_view data, const std::string& signature, const std::string& key_file) {
    auto key = parse_public_key(key_file);
    if (!key) return Error{key.error()};
    auto sig = parse_signature(signature);
    if (!sig) return Error{sig.error()};
    PackageDigest digest;
    digest.update({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    return verify_digest(digest.finish(), *sig, *key);
}

const std::string package = "#!/bin/sh\necho the new version\n";

TEST(Signature, AGoodSignatureHolds) {
    TestSigner signer;
    auto ok = check(package, signer.sign(package), signer.public_key_file());
    EXPECT_TRUE(ok) << ok.error();
}

TEST(Signature, AnyAlteredByteOfThePackageFails) {
    TestSigner signer;
    const auto signature = signer.sign(package);
    for (std::size_t i = 0; i < package.size(); ++i) {
        std::string altered = package;
        // Flips the lowest bit of each byte in turn; appending or dropping a byte below shows that
        // the length is covered too.
        altered[i] = static_cast<char>(altered[i] ^ 0x01);
        EXPECT_FALSE(check(altered, signature, signer.public_key_file())) << "byte " << i;
    }
    EXPECT_FALSE(check(package + "x", signature, signer.public_key_file()));
    EXPECT_FALSE(check(package.substr(1), signature, signer.public_key_file()));
}

TEST(Signature, AnotherKeyFailsWithTheSameOrAnotherKeyId) {
    TestSigner signer;
    TestSigner same_id;  // same key id, other key
    // A different key id, which must be refused with the other-key message rather than as a failed
    // signature.
    TestSigner other_id({9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_FALSE(check(package, same_id.sign(package), signer.public_key_file()));
    auto other = check(package, other_id.sign(package), signer.public_key_file());
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), "update: the package is signed with another key");
}

TEST(Signature, AlteredSignatureBytesFail) {
    TestSigner signer;
    const auto good = signer.sign(package);
    auto decoded = morwick::base64_decode(good);
    ASSERT_TRUE(decoded);
    std::string text(decoded->begin(), decoded->end());
    // The decoded file is a comment, a newline, the Base64 line and a newline; the substr drops
    // that last newline before decoding.
    const auto second = text.find('\n') + 1;
    auto line = morwick::base64_decode(text.substr(second, text.size() - second - 1));
    ASSERT_TRUE(line);
    // The line is 74 bytes: the tag at 0–1, the key id at 2–9 and the signature at 10–73, so
    // offsets 10, 40 and 73 hit its first, a middle and its last byte.
    for (std::size_t at : {10u, 40u, 73u}) {
        auto bytes = *line;
        bytes[at] ^= 0x80;
        EXPECT_FALSE(check(package, TestSigner::wrap("untrusted comment: signature", bytes), signer.public_key_file())) << at;
    }
}

TEST(Signature, MalformedSignaturesAndKeysAreRefused) {
    TestSigner signer;
    const std::vector<std::uint8_t> short_line(40, 'E');
    std::vector<std::uint8_t> wrong_tag{'E', 'd'};
    wrong_tag.resize(74, 1);
    // Each of these gets the same text: empty input, input that is not Base64, a single byte, a
    // 40-byte line, the key tag Ed at signature length, and a comment line without the expected
    // prefix.
    for (const std::string& bad : {std::string(""), std::string("not base64!"), morwick::base64_encode(std::vector<std::uint8_t>{'x'}),
                                   TestSigner::wrap("untrusted comment: s", short_line),
                                   TestSigner::wrap("untrusted comment: s", wrong_tag),
                                   TestSigner::wrap("a comment without the prefix", std::vector<std::uint8_t>(74, 'E'))}) {
        auto r = parse_signature(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "update: the signature is malformed");
    }
    // A signature file does not parse as a public key, while the key file does.
    EXPECT_FALSE(parse_public_key(signer.sign(package)));
    EXPECT_TRUE(parse_public_key(signer.public_key_file()));
}

}  // namespace
