/*
 * Base64 encoding and decoding through OpenSSL's block functions, with the standard alphabet and
 * padding.
 */
#include "lib/encoding/base64.hpp"

#include <openssl/evp.h>

namespace morwick {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    // Room for 4 characters per started 3-byte group; 5 bytes need 8.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Unpadded text, such as "QQ", is refused.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(3 * (text.size() / 4));
    // Empty text decodes to an empty vector without calling OpenSSL.
    if (text.empty()) return out;
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(n);
    // With "QQ==", n is 3 and both checks subtract one, which leaves the single decoded byte.
    if (text.back() == '=') --size;
    if (text[text.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

}  // namespace morwick
