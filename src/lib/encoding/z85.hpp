#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace morwick {

// ZeroMQ Z85: every 4 bytes (big-endian) become 5 characters. Nothing when the size is not a
// multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace morwick
