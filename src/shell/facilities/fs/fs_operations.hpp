#pragma once
// Plain file operations behind the fs commands, on descriptors the scope has already opened
// beneath a chosen folder. `shown` is the path the page named, as page_text shows it, for the
// error texts.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "beneath.hpp"
#include "lib/invoke.hpp"

namespace morwick::fs_facility {

// The largest file one read takes, and the largest body a write is given: the largest output
// the page can make.
inline constexpr std::uint64_t max_file_bytes = std::uint64_t{1} << 30;

struct DirEntry {
    std::string name;  // the raw bytes of the name
    bool is_directory = false;
    bool is_file = false;
    bool is_symlink = false;
};

// Entries in the order the system lists them. A link is described as itself, never
// followed, so a link to a parent folder cannot send a recursive walk round in circles.
Result<std::vector<DirEntry>> list_dir(UniqueFd dir, const std::string& shown);

// The whole of a regular file opened with O_NONBLOCK; anything else (a pipe, a device, a
// folder) is refused, and so is a file larger than max_file_bytes.
Result<Bytes> read_whole_file(const UniqueFd& file, const std::string& shown);

// Creates or replaces `target.name` in `target.dir`. The bytes go to a temporary file in the
// same folder, are flushed to disk, and only then renamed over the target: a failure at any
// point leaves the previous file as it was. An existing file's permission bits are kept.
Result<void> write_file_atomic(const Beneath& target, const std::string& shown, const Bytes& bytes);

}  // namespace morwick::fs_facility
