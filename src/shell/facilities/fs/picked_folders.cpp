/*
 * Keeps the folders picked in this run and places page paths inside them. add records each
 * folder's lexical and canonical paths with an O_PATH descriptor opened at pick time. place
 * matches a normalized path against them by whole components. The reading, kind and locating
 * methods then resolve the remainder with open_beneath or walk_beneath from that descriptor and
 * turn EXDEV into a way-out refusal. A mutex guards the list between add and place.
 */
#include "picked_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/page_text.hpp"

namespace morwick::fs_facility {

namespace stdfs = std::filesystem;

stdfs::path normalized(const stdfs::path& p) {
    stdfs::path n = p.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty last part, so "/home/a/" becomes
    // "/home/a"; "/" has no relative path and stays.
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

bool is_within(const stdfs::path& root, const stdfs::path& p) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        // Compared by whole components, so "/home/ab" is not within "/home/a"; a path that runs
        // out before the root fails.
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

std::optional<Error> nul_refusal(const std::string& path) {
    const auto nul = path.find('\0');
    if (nul == std::string::npos) return std::nullopt;
    // The shown text stops at the NUL and marks it as "\0", since the system would not see the
    // rest.
    return error("invalid path " + page_text(path.substr(0, nul)) + "\\0" + ": " + std::generic_category().message(EINVAL));
}

namespace {

std::string reason(int err) { return std::generic_category().message(err); }

Error outside(const std::string& path) {
    return error("forbidden path: " + page_text(path) + " is not inside a folder chosen with the folder picker");
}

Error way_out(const std::string& path) {
    return error("forbidden path: " + page_text(path) + " leads outside the chosen folder through a symbolic link: " +
                 reason(EXDEV));
}

}  // namespace

void PickedFolders::add(const std::string& folder) {
    stdfs::path p(folder);
    if (folder.empty() || !p.is_absolute() || nul_refusal(folder)) return;
    Root root;
    root.lexical = normalized(p);
    std::error_code ec;
    // Resolves links through the part that exists; on error the lexical path serves as both.
    stdfs::path canonical = stdfs::weakly_canonical(root.lexical, ec);
    root.canonical = ec ? root.lexical : normalized(canonical);
    // What the user chose now: a folder swapped for a link later is not followed.
    root.fd = std::make_shared<const UniqueFd>(::open(root.canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::lock_guard lock(mutex_);
    // Choosing the same folder again points at what is there now.
    std::erase_if(roots_, [&](const Root& r) { return r.lexical == root.lexical; });
    roots_.push_back(std::move(root));
}

Result<Placed> PickedFolders::place(const std::string& path) const {
    // Checked before the text becomes a path, which would end at the NUL.
    if (auto refused = nul_refusal(path)) return *refused;
    stdfs::path p(path);
    if (path.empty() || !p.is_absolute()) return outside(path);
    const stdfs::path n = normalized(p);
    std::lock_guard lock(mutex_);
    // The latest choice first: it holds the newest descriptor of a folder chosen twice.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) {
        // Lexical, then canonical, so a path spelled either way reaches the same descriptor; both
        // paths travel on for absolute links inside.
        for (const stdfs::path* prefix : {&it->lexical, &it->canonical}) {
            if (!is_within(*prefix, n)) continue;
            stdfs::path rel = n.lexically_relative(*prefix);
            // A path equal to the folder gives ".", cleared so that empty means the folder itself.
            if (rel == ".") rel.clear();
            return Placed{it->fd, {it->lexical, it->canonical}, std::move(rel)};
        }
    }
    return outside(path);
}

Result<UniqueFd> PickedFolders::open_for_reading(const std::string& path, int flags, std::string_view what) const {
    auto placed = place(path);
    if (!placed) return error(placed.error());
    const auto fail = [&](int err) {
        return error("failed to " + std::string(what) + " " + page_text(path) + ": " + reason(err));
    };
    if (!placed->root->valid()) return fail(ENOENT);
    int err = 0;
    UniqueFd fd = open_beneath(placed->root->get(), placed->root_paths, placed->relative, flags, err);
    if (err == EXDEV) return way_out(path);
    if (!fd.valid()) return fail(err);
    return fd;
}

Result<std::optional<EntryKind>> PickedFolders::kind_at(const std::string& path) const {
    auto placed = place(path);
    if (!placed) return error(placed.error());
    if (!placed->root->valid()) return std::optional<EntryKind>();
    int err = 0;
    const UniqueFd fd = open_beneath(placed->root->get(), placed->root_paths, placed->relative, O_PATH, err);
    if (err == EXDEV) return way_out(path);
    // ENOENT means nothing is there, which is an answer; any other failure is reported.
    if (err == ENOENT) return std::optional<EntryKind>();
    if (!fd.valid()) return error("failed to check path " + page_text(path) + ": " + reason(err));
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return error("failed to check path " + page_text(path) + ": " + reason(errno));
    if (S_ISDIR(st.st_mode)) return std::optional(EntryKind::directory);
    return std::optional(S_ISREG(st.st_mode) ? EntryKind::file : EntryKind::other);
}

Result<Beneath> PickedFolders::locate_for_writing(const std::string& path) const {
    auto placed = place(path);
    if (!placed) return error(placed.error());
    // A write lands below the folder, never on the folder itself.
    if (placed->relative.empty()) return error("forbidden path: " + page_text(path) + " is the chosen folder itself");
    if (!placed->root->valid()) return error("failed to open " + page_text(path) + ": " + reason(ENOENT));
    // true lets the final component be missing, so a new file's folder and name come back.
    Walked walked = walk_beneath(placed->root->get(), placed->root_paths, placed->relative, true);
    if (walked.err == EXDEV) return way_out(path);
    if (walked.err != 0) return error("failed to resolve path " + page_text(path) + ": " + reason(walked.err));
    // Checked again after the walk: the text check saw a non-empty remainder, but the entry it
    // resolves to can still be the folder itself.
    if (walked.entry.name == ".") return error("forbidden path: " + page_text(path) + " is the chosen folder itself");
    return std::move(walked.entry);
}

}  // namespace morwick::fs_facility
