#include "picked_folders.hpp"

#include <algorithm>
#include <system_error>

namespace morwick::fs_facility {

namespace stdfs = std::filesystem;

stdfs::path normalized(const stdfs::path& p) {
    stdfs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

bool is_within(const stdfs::path& root, const stdfs::path& p) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

namespace {

Refusal outside(const std::string& path) {
    return Refusal{"forbidden path: " + path + " is not inside a folder chosen with the folder picker"};
}

}  // namespace

void PickedFolders::add(const std::string& folder) {
    stdfs::path p(folder);
    if (folder.empty() || !p.is_absolute()) return;
    Root root;
    root.lexical = normalized(p);
    std::error_code ec;
    stdfs::path canonical = stdfs::weakly_canonical(root.lexical, ec);
    root.canonical = ec ? root.lexical : normalized(canonical);
    std::lock_guard lock(mutex_);
    roots_.push_back(std::move(root));
}

Checked PickedFolders::check_read(const std::string& path) const {
    stdfs::path p(path);
    if (path.empty() || !p.is_absolute()) return outside(path);
    stdfs::path n = normalized(p);
    std::lock_guard lock(mutex_);
    for (const Root& root : roots_) {
        if (is_within(root.lexical, n) || is_within(root.canonical, n)) return n;
    }
    return outside(path);
}

Checked PickedFolders::check_write(const std::string& path) const {
    Checked lexical = check_read(path);
    if (std::holds_alternative<Refusal>(lexical)) return lexical;
    std::error_code ec;
    stdfs::path resolved = stdfs::weakly_canonical(std::get<stdfs::path>(lexical), ec);
    if (ec) return Refusal{"failed to resolve path " + path + ": " + ec.message()};
    resolved = normalized(resolved);
    std::lock_guard lock(mutex_);
    for (const Root& root : roots_) {
        // A write lands below the folder, never on the folder itself.
        if (resolved == root.canonical) return Refusal{"forbidden path: " + path + " is the chosen folder itself"};
        if (is_within(root.canonical, resolved)) return resolved;
    }
    return Refusal{"forbidden path: " + path + " leads outside the chosen folder through a symbolic link"};
}

}  // namespace morwick::fs_facility
