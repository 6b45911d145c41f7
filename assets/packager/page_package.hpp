#pragma once
// What the build makes of a page folder: every file as one Brotli stream under its request
// path, the script hashes, the inline-script hashes of each HTML page and a collision-free
// hash slot table.
#include <cstdint>
#include <filesystem>
#include <string>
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

struct PagePackage {
    std::vector<PackedFile> files;          // ordered by request path
    std::vector<std::string> script_hashes; // one per .js file, in file order
    std::vector<PageHashes> pages;          // one per .html file
    std::uint32_t seed = 0;
    std::vector<std::int32_t> hash_slots;
};

// Throws std::runtime_error when the folder is missing or holds no index.html.
PagePackage package_page(const std::filesystem::path& page_dir);

// "'sha256-<Base64 of the SHA-256 digest>'"
std::string sha256_source(std::string_view bytes);

// The contents of the document's inline scripts (script elements without a src attribute).
std::vector<std::string> inline_scripts(const std::string& html);

}  // namespace morwick::packager
