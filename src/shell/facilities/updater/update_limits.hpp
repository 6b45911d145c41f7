#pragma once
// How much the updater accepts from a server, in one place.
#include <cstddef>
#include <cstdint>

namespace morwick::updater {

struct UpdateLimits {
    std::uint64_t max_package_bytes = 512ull * 1024 * 1024;
    std::uint64_t max_manifest_bytes = 1024 * 1024;
    // Levels of arrays and objects in the manifest; a real one needs three.
    std::size_t max_manifest_depth = 64;
    // A transfer that receives nothing for this long fails.
    int stall_timeout_ms = 60'000;
};

}  // namespace morwick::updater
