#pragma once
// The page's files as the build packaged them: one Brotli stream per file, looked up by request
// path through a perfect hash, plus the CSP sources of the page's scripts.
#include <cstdint>
#include <span>
#include <string_view>

namespace morwick {

struct EmbeddedAsset {
    std::string_view path;                  // request path, "/index.html"
    std::span<const std::uint8_t> data;     // one Brotli stream holding the whole file
    std::size_t plain_size = 0;             // size of the file itself
};

// The inline-script sources of one HTML page.
struct PageScriptHashes {
    std::string_view path;                      // "/index.html"
    std::span<const std::string_view> hashes;   // "'sha256-…'"
};

struct EmbeddedAssetTable {
    std::span<const EmbeddedAsset> entries;     // in stored order
    std::span<const std::int32_t> hash_slots;       // hash slot to entry index, -1 when empty
    std::uint32_t seed = 0;
    std::span<const std::string_view> script_hashes;   // one per script, in stored order
    std::span<const PageScriptHashes> page_hashes;
    std::span<const std::uint8_t> window_icon_rgba;    // the page icon, 32 x 32 RGBA, row by row

    const EmbeddedAsset* find(std::string_view path) const;
    std::span<const std::string_view> hashes_of_page(std::string_view path) const;
};

// FNV-1a over the path, started from the seed; the packager picks a seed without collisions.
constexpr std::uint32_t asset_path_hash(std::uint32_t seed, std::string_view path) {
    std::uint32_t h = 2166136261u ^ seed;
    for (char c : path) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// The table compiled into this executable (library morwick_embedded_assets).
const EmbeddedAssetTable& embedded_asset_table();

// The shell's bridge script as the page build made it, before the shell fills in its values
// (same library).
std::string_view embedded_bridge_script();

}  // namespace morwick
