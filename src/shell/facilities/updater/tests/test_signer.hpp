/*
 * Makes an Ed25519 key with OpenSSL on construction and writes the two file forms that
 * parse_public_key and parse_signature read. sign first hashes the data with PackageDigest and
 * then signs the 64-byte digest, which is what verify_digest takes. wrap builds the outer form
 * from any comment and line, so tests can also build malformed files.
 */
#pragma once
// A throwaway update-signing key pair for tests, in the key and signature file forms.
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/encoding/base64.hpp"
#include "signature.hpp"

namespace morwick::updater::testing {

class TestSigner {
public:
    // Every default-constructed signer shares the id 1 to 8 but gets its own key, which the tests
    // use to make a signer with the same id and another key.
    explicit TestSigner(std::array<std::uint8_t, 8> id = {1, 2, 3, 4, 5, 6, 7, 8}) : id_(id) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                         &EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &made);
        key_.reset(made);
    }

    // Base64 of the two-line public-key file.
    std::string public_key_file() const {
        std::array<std::uint8_t, 32> raw{};
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        // The key line is the tag Ed, the 8-byte id and the 32-byte key: 42 bytes.
        std::vector<std::uint8_t> line{'E', 'd'};
        line.insert(line.end(), id_.begin(), id_.end());
        line.insert(line.end(), raw.begin(), raw.end());
        return wrap("untrusted comment: test key", line);
    }

    // Base64 of the two-line signature file over `data`.
    std::string sign(std::string_view data) const {
        PackageDigest digest;
        digest.update({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
        const auto hash = digest.finish();
        std::array<std::uint8_t, 64> sig{};
        std::size_t length = sig.size();
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 takes no separate digest, so the digest argument is null and the 64-byte BLAKE2b
        // digest itself is the signed message.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx.get(), sig.data(), &length, hash.data(), hash.size());
        // The tag ED, the id and the 64-byte signature make a 74-byte line.
        std::vector<std::uint8_t> line{'E', 'D'};
        line.insert(line.end(), id_.begin(), id_.end());
        line.insert(line.end(), sig.begin(), sig.end());
        return wrap("untrusted comment: signature", line);
    }

    static std::string wrap(std::string_view comment, const std::vector<std::uint8_t>& line) {
        // Both lines end in a newline, and the whole text is Base64-encoded once more.
        const std::string text = std::string(comment) + "\n" + base64_encode(line) + "\n";
        return base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

private:
    std::array<std::uint8_t, 8> id_;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

}  // namespace morwick::updater::testing
