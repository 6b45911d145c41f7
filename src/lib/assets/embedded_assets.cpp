/*
 * Lookups into the build's packaged-asset table, by request path and by page.
 */
#include "lib/assets/embedded_assets.hpp"

namespace morwick {

const EmbeddedAsset* EmbeddedAssetTable::find(std::string_view path) const {
    if (hash_slots.empty()) return nullptr;
    // The perfect hash gives exactly one candidate slot per path.
    const auto slot = hash_slots[asset_path_hash(seed, path) % hash_slots.size()];
    if (slot < 0) return nullptr;
    const EmbeddedAsset& entry = entries[static_cast<std::size_t>(slot)];
    // An unknown path can still hash to an occupied slot, so the stored path must match too.
    return entry.path == path ? &entry : nullptr;
}

std::span<const std::string_view> EmbeddedAssetTable::hashes_of_page(std::string_view path) const {
    for (const auto& page : page_hashes)
        if (page.path == path) return page.hashes;
    // A page with no listed scripts gets an empty span.
    return {};
}

}  // namespace morwick
