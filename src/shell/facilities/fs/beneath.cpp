#include "beneath.hpp"

#include "picked_folders.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iterator>
#include <deque>
#include <vector>

namespace morwick::fs_facility {

namespace stdfs = std::filesystem;

namespace {

// The links one resolution may still follow: the kernel's own limit, 40 in all, however they nest
// (the leading parts of an absolute link count with the rest). With it, the parts still to walk
// never come to more than the path asked for and 40 link texts.
class LinkBudget {
public:
    // Whether one more link may be followed.
    bool take() { return left_-- > 0; }

private:
    int left_ = 40;
};

// Where the rest of an absolute link leads beneath the folder: the parts after the folder, or an
// errno (EXDEV when it does not reach the folder).
struct Rest {
    int err = 0;
    stdfs::path parts;
};

void push_front_parts(std::deque<std::string>& pending, const stdfs::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p.relative_path()) {
        const std::string s = part.string();
        if (!s.empty() && s != ".") parts.push_back(s);
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

bool read_link(int dir, const std::string& name, std::string& target) {
    target.resize(256);
    for (;;) {
        const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return true;
        }
        target.resize(target.size() * 2);
    }
}

// Whether the link opened as `link` (O_PATH) lies in the process table's file system, where links
// such as /proc/self/root and /proc/self/fd/... lead where the kernel keeps them rather than where
// their text says (magic links): none of its links is followed.
bool in_the_process_table(int link) {
    struct statfs on {};
    return ::fstatfs(link, &on) == 0 && on.f_type == PROC_SUPER_MAGIC;
}

// The parts after the leading part of the absolute `target` that reaches `folder` itself, known by
// its device and inode. Each part is looked up from the one before it, so n parts cost n lookups;
// a link on the way is followed by its text, as the kernel would, unless it is a magic one, and
// spends the resolution's `budget`. The parts are only looked at (O_PATH); the rest is walked
// beneath the folder's descriptor.
Rest rest_after(const struct stat& folder, const stdfs::path& target, LinkBudget& budget) {
    UniqueFd at;
    struct stat reached {};
    const auto from_the_top = [&] {
        at = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        return at.valid() && ::fstat(at.get(), &reached) == 0;
    };
    if (!from_the_top()) return {EXDEV, {}};
    std::deque<std::string> pending;
    push_front_parts(pending, target);
    while (reached.st_dev != folder.st_dev || reached.st_ino != folder.st_ino) {
        // Nothing further along exists or can be reached.
        if (pending.empty()) return {EXDEV, {}};
        UniqueFd next(::openat(at.get(), pending.front().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        pending.pop_front();
        struct stat st {};
        if (!next.valid() || ::fstat(next.get(), &st) != 0) return {EXDEV, {}};
        if (S_ISLNK(st.st_mode)) {
            if (!budget.take()) return {ELOOP, {}};
            std::string text;
            if (in_the_process_table(next.get()) || !read_link(next.get(), "", text)) return {EXDEV, {}};
            push_front_parts(pending, text);
            if (stdfs::path(text).is_absolute() && !from_the_top()) return {EXDEV, {}};
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return {EXDEV, {}};
        at = std::move(next);
        reached = st;
    }
    Rest rest;
    for (const auto& part : pending) rest.parts /= part;
    return rest;
}

// The rest of the absolute `target` beneath the folder, when it names the folder by either path
// (the longer first, should one lie below the other), else when one of its leading parts reaches the
// folder itself: another spelling of it, as a home reached through a link the picker did not take.
Rest folder_named_in(int root_fd, const FolderPaths& root_paths, const stdfs::path& target, LinkBudget& budget) {
    const bool picked_longer = std::distance(root_paths.picked.begin(), root_paths.picked.end()) >
                               std::distance(root_paths.resolved.begin(), root_paths.resolved.end());
    for (const stdfs::path* root : picked_longer ? std::array{&root_paths.picked, &root_paths.resolved}
                                                 : std::array{&root_paths.resolved, &root_paths.picked})
        if (is_within(*root, target)) return {0, target.lexically_relative(*root)};
    struct stat folder {};
    if (::fstat(root_fd, &folder) != 0) return {errno, {}};
    return rest_after(folder, target, budget);
}

}  // namespace

Walked walk_beneath(int root_fd, const FolderPaths& root_paths, const stdfs::path& relative, bool last_may_be_missing) {
    std::vector<UniqueFd> stack;
    stack.emplace_back(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
    if (!stack.back().valid()) return {errno, {}};
    std::deque<std::string> pending;
    push_front_parts(pending, relative);
    LinkBudget budget;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            if (stack.size() == 1) return {EXDEV, {}};
            stack.pop_back();
            continue;
        }
        const int cur = stack.back().get();
        const bool last = pending.empty();
        struct stat st {};
        if (::fstatat(cur, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT && last && last_may_be_missing)
                return {0, {UniqueFd(::fcntl(cur, F_DUPFD_CLOEXEC, 0)), part}};
            return {err, {}};
        }
        if (S_ISLNK(st.st_mode)) {
            if (!budget.take()) return {ELOOP, {}};
            std::string target;
            if (!read_link(cur, part, target)) return {errno, {}};
            stdfs::path to(target);
            if (to.is_absolute()) {
                Rest through = folder_named_in(root_fd, root_paths, to.lexically_normal(), budget);
                if (through.err != 0) return {through.err, {}};
                stack.resize(1);
                to = std::move(through.parts);
            }
            push_front_parts(pending, to);
            continue;
        }
        if (last) return {0, {UniqueFd(::fcntl(cur, F_DUPFD_CLOEXEC, 0)), part}};
        if (!S_ISDIR(st.st_mode)) return {ENOTDIR, {}};
        UniqueFd next(::openat(cur, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return {errno, {}};
        stack.push_back(std::move(next));
    }
    return {0, {std::move(stack.back()), "."}};
}

UniqueFd open_beneath(int root_fd, const FolderPaths& root_paths, const stdfs::path& relative, int flags, int& err,
                      bool kernel_first) {
    err = 0;
    if (kernel_first) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const std::string rel = relative.empty() ? std::string(".") : relative.string();
        const long fd = ::syscall(SYS_openat2, root_fd, rel.c_str(), &how, sizeof how);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        err = errno;
        // EXDEV: a way out, or an absolute link that may still point inside; EAGAIN: a rename
        // raced the lookup. The walk decides those; every other answer is the kernel's last word.
        if (err != ENOSYS && err != EXDEV && err != EAGAIN && err != EPERM) return UniqueFd();
    }
    Walked walked = walk_beneath(root_fd, root_paths, relative, false);
    if (walked.err != 0) {
        err = walked.err;
        return UniqueFd();
    }
    UniqueFd fd(::openat(walked.entry.dir.get(), walked.entry.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    err = fd.valid() ? 0 : errno;
    return fd;
}

}  // namespace morwick::fs_facility
