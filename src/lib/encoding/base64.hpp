#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Standard alphabet with padding; nothing when the text is not valid Base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace morwick
