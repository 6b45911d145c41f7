#pragma once
// Raw bytes as they travel through the native side: bodies, file contents, packaged assets.
#include <cstdint>
#include <vector>

namespace morwick {

using Bytes = std::vector<std::uint8_t>;

}  // namespace morwick
