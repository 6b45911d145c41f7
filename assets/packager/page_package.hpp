#pragma once
// What the build makes of a page folder: every file as one Brotli stream under its request
// path, the script hashes, the inline-script hashes of each HTML page and a collision-free
// hash slot table.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/bytes.hpp"

namespace morwick::packager {

struct PackedFile {
    std::string request_path;   // "/assets/index-x.js"
    Bytes plain;
    Bytes stream;               // Brotli
};

struct PageHashes {
    std::string path;
    std::vector<std::string> hashes;
};

// Stored order of the script hashes, by the name a script has before its build suffix
// ("/assets/index-x1.js" is "index"): the HEIC decoder, the page script, the batch worker. Any
// other script follows them, in path order.
inline constexpr std::array<std::string_view, 4> script_hash_order = {"libheif-bundle", "index", "worker", "heic-worker"};

struct PagePackage {
    std::vector<PackedFile> files;          // ordered by request path
    std::vector<std::string> script_hashes; // one per .js file, in script_hash_order
    std::vector<PageHashes> pages;          // one per .html file
    std::uint32_t seed = 0;
    std::vector<std::int32_t> hash_slots;
};

// Throws std::runtime_error when the folder is missing or holds no index.html.
PagePackage package_page(const std::filesystem::path& page_dir);

// Where a script's hash goes: its place in script_hash_order, or past every listed name.
std::size_t script_hash_rank(std::string_view request_path);

// "'sha256-<Base64 of the SHA-256 digest>'"
std::string sha256_source(std::string_view bytes);

// The contents of the document's inline scripts (script elements without a src attribute).
std::vector<std::string> inline_scripts(const std::string& html);

}  // namespace morwick::packager
