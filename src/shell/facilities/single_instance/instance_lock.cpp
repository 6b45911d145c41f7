/*
 * Chooses a per-user runtime folder, derives the lock and channel paths inside it, and takes a
 * non-blocking exclusive flock on the lock file. runtime_folder has to succeed before
 * instance_names gives usable paths, and acquire is then called on the lock path. private_folder
 * checks both kinds of folder that runtime_folder may return.
 */
#include "instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace morwick::shell::single_instance {
namespace {

// Call this straight after the failing system call, because the message reads the current errno.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// The lock and the channel carry every later start's directory and arguments: the folder must be
// this user's own, closed to everyone else, and not a link to somewhere else.
Result<void> private_folder(const std::filesystem::path& folder) {
    struct stat st {};
    // This uses lstat rather than stat, so a symbolic link is judged as a link and fails the
    // directory test below.
    if (::lstat(folder.c_str(), &st) != 0) return error(system_error("cannot read " + folder.string()));
    // The mask 0077 covers every group and other permission bit, and any one of them being set
    // refuses the folder.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0)
        return error(folder.string() + " is not a private folder of this user");
    return {};
}

}  // namespace

Result<std::filesystem::path> runtime_folder(const std::string& identifier) {
    // Only an absolute path that passes private_folder is taken; an unset, relative or unsafe
    // value falls through to the folder of our own.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/' && private_folder(xdg))
        return std::filesystem::path(xdg);
    std::error_code ec;
    const auto tmp = std::filesystem::temp_directory_path(ec);
    // For example, identifier "app" and uid 1000 give <temp>/app-runtime-1000, or
    // /tmp/app-runtime-1000 when the temporary folder cannot be found.
    const std::filesystem::path folder =
        (ec ? std::filesystem::path("/tmp") : tmp) / (identifier + "-runtime-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return error(system_error("cannot make " + folder.string()));
    // Someone may have made it first.
    if (auto mine = private_folder(folder); !mine) return Error{mine.error()};
    return folder;
}

InstanceNames instance_names(const std::filesystem::path& folder, const std::string& identifier) {
    return {folder / (identifier + "-sim"), folder / (identifier + "-siw")};
}

Result<InstanceLock> InstanceLock::acquire(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a link placed at the lock path, and a newly made file gets mode 0600.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return error(system_error("cannot open " + path.string()));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return InstanceLock(std::move(fd), Outcome::Acquired);
    const int failure = errno;
    // Another open of the file holds the lock, even one made by this process. The opened
    // descriptor is not kept.
    if (failure == EWOULDBLOCK) return InstanceLock(UniqueFd(), Outcome::HeldElsewhere);
    errno = failure;
    return error(system_error("cannot lock " + path.string()));
}

}  // namespace morwick::shell::single_instance
