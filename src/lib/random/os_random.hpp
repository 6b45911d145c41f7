#pragma once
#include <cstdint>
#include <span>

namespace morwick {

// Fills the buffer from the operating system's random source; throws std::system_error when
// the source fails.
void os_random_fill(std::span<std::uint8_t> out);

}  // namespace morwick
