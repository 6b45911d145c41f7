#pragma once
// Plain file operations behind the fs commands; paths are already checked by the scope.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "picked_folders.hpp"

namespace morwick::fs_facility {

struct DirEntry {
    std::string name;
    bool is_directory = false;
    bool is_file = false;
    bool is_symlink = false;
};

struct Failure {
    std::string text;  // carries the system's reason, e.g. "No space left on device"
};

using Bytes = std::vector<std::uint8_t>;

// Entries in the order the system lists them. A link is described as itself, never
// followed, so a link to a parent folder cannot send a recursive walk round in circles.
std::variant<std::vector<DirEntry>, Failure> list_dir(const std::filesystem::path& dir);

std::variant<Bytes, Failure> read_whole_file(const std::filesystem::path& file);

// Creates or replaces `file`. The bytes go to a temporary file in the same folder, are
// flushed to disk, and only then renamed over the target: a failure at any point leaves
// the previous file as it was. An existing file's permission bits are kept.
std::variant<std::monostate, Failure> write_file_atomic(const std::filesystem::path& file, const Bytes& bytes);

}  // namespace morwick::fs_facility
