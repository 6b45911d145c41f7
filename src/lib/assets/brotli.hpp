#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace morwick {

// Decodes one whole Brotli stream whose plain size is known; nothing when the stream is damaged
// or does not decode to exactly that size.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream,
                                                       std::size_t plain_size);

}  // namespace morwick
