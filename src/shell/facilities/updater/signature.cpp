/*
 * Reads public keys and signatures from Base64-wrapped two-line files and checks a package against
 * them with OpenSSL. The package's bytes are hashed with BLAKE2b-512 through PackageDigest, and
 * that 64-byte digest is the message verified with Ed25519. verify_file opens a path and passes it
 * to verify_descriptor, which reads from the start and calls verify_digest.
 */
#include "signature.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/encoding/base64.hpp"

namespace morwick::updater {
namespace {

// The second line of a two-line file given as Base64, decoded.
std::optional<std::vector<std::uint8_t>> key_line(std::string_view base64_file) {
    // The whole file is Base64 first. Its first line must begin with "untrusted comment:", and the
    // second line is Base64 again.
    auto file = base64_decode(base64_file);
    if (!file) return std::nullopt;
    std::string text(file->begin(), file->end());
    const auto first_break = text.find('\n');
    if (first_break == std::string::npos || text.rfind("untrusted comment:", 0) != 0) return std::nullopt;
    std::string line = text.substr(first_break + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Trailing line breaks were dropped above, so a file ending in \n or \r\n still gives one
    // line; any break left here means there are more than two lines.
    if (line.find('\n') != std::string::npos) return std::nullopt;
    return base64_decode(line);
}

// The key line when it holds `size` bytes and starts with the two-letter algorithm tag.
std::optional<std::vector<std::uint8_t>> tagged_line(std::string_view base64_file, std::string_view tag, std::size_t size) {
    auto line = key_line(base64_file);
    // The size test comes first, so reading bytes 0 and 1 never goes past a short line.
    if (!line || line->size() != size || (*line)[0] != tag[0] || (*line)[1] != tag[1]) return std::nullopt;
    return line;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64_file) {
    const auto line = tagged_line(base64_file, "Ed", 42);
    if (!line) return error("update: the public key is malformed");
    PublicKey key;
    // The 42 bytes are laid out as 2 tag bytes, an 8-byte key id at offset 2, and the 32-byte
    // Ed25519 key at offset 10.
    std::copy_n(line->begin() + 2, 8, key.id.begin());
    std::copy_n(line->begin() + 10, 32, key.key.begin());
    return key;
}

Result<Signature> parse_signature(std::string_view base64_file) {
    const auto line = tagged_line(base64_file, "ED", 74);
    if (!line) return error("update: the signature is malformed");
    Signature s;
    std::copy_n(line->begin() + 2, 8, s.id.begin());
    // Same layout with a 64-byte signature instead of the key: 2 + 8 + 64 = 74 bytes.
    std::copy_n(line->begin() + 10, 64, s.sig.begin());
    return s;
}

void PackageDigest::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

PackageDigest::PackageDigest() : context_(EVP_MD_CTX_new()) {
    // A context that cannot be made or set up is reset to null. update then does nothing and
    // finish returns the zero digest.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_blake2b512(), nullptr) != 1) context_.reset();
}

void PackageDigest::update(std::span<const std::uint8_t> bytes) {
    if (context_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) context_.reset();
}

std::array<std::uint8_t, 64> PackageDigest::finish() {
    std::array<std::uint8_t, 64> digest{};
    unsigned int length = 0;
    // A failed digest stays all zero, which no signature matches.
    if (context_ && EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) digest.fill(0);
    context_.reset();
    return digest;
}

Result<void> verify_digest(const std::array<std::uint8_t, 64>& digest, const Signature& signature, const PublicKey& key) {
    // Comparing key ids first gives a distinct error before any verification is attempted.
    if (signature.id != key.id) return error("update: the package is signed with another key");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate hash, so the digest argument is null and verification is one-shot.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return error("update: the public key cannot be used");
    if (EVP_DigestVerify(context.get(), signature.sig.data(), signature.sig.size(), digest.data(), digest.size()) != 1)
        return error("update: the package's signature does not match");
    return {};
}

Result<void> verify_descriptor(int fd, std::string_view signature_base64, const PublicKey& key) {
    auto signature = parse_signature(signature_base64);
    if (!signature) return Error{signature.error()};
    // Hashing starts from byte 0, whatever the descriptor's current offset is.
    if (::lseek(fd, 0, SEEK_SET) != 0) return error(std::string("update: cannot read the package: ") + std::strerror(errno));
    PackageDigest digest;
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried rather than treated as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error(std::string("update: cannot read the package: ") + std::strerror(errno));
        if (n == 0) break;
        digest.update({buffer.data(), static_cast<std::size_t>(n)});
    }
    return verify_digest(digest.finish(), *signature, key);
}

Result<void> verify_file(const std::filesystem::path& file, std::string_view signature_base64, const PublicKey& key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error(std::string("update: cannot open the package: ") + std::strerror(errno));
    auto outcome = verify_descriptor(fd, signature_base64, key);
    ::close(fd);
    return outcome;
}

}  // namespace morwick::updater
