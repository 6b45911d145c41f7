#pragma once
// Update signatures. The public key is the Base64 of a two-line file: a comment line naming the
// key id, then Base64 of "Ed" + key id (8 bytes) + Ed25519 public key (32 bytes). A signature is
// the Base64 of the matching two-line file: a comment, then Base64 of "ED" + key id + the
// Ed25519 signature (64 bytes) of the package's BLAKE2b-512 digest, so a package is read once,
// in slices, whatever its size.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "base/result.hpp"

struct evp_md_ctx_st;

namespace morwick::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    KeyId id{};
    std::array<std::uint8_t, 64> sig{};
};

Result<PublicKey> parse_public_key(std::string_view base64_file);
Result<Signature> parse_signature(std::string_view base64_file);

// BLAKE2b-512 over a stream of slices.
class PackageDigest {
public:
    PackageDigest();
    void update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 64> finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// Checks `signature` of the digest against `key`: key ids must match and the signature hold.
Result<void> verify_digest(const std::array<std::uint8_t, 64>& digest, const Signature& signature, const PublicKey& key);

// Reads the file at `fd` from its start and checks it; the descriptor's offset moves.
Result<void> verify_descriptor(int fd, std::string_view signature_base64, const PublicKey& key);

Result<void> verify_file(const std::filesystem::path& file, std::string_view signature_base64, const PublicKey& key);

}  // namespace morwick::updater
