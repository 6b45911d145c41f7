#include "staged_package.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/unique_fd.hpp"

namespace morwick::updater {
namespace {

Error system_error(const std::string& what) { return error("update: " + what + ": " + std::strerror(errno)); }

// A staged package of `target` is named this, followed by mkostemp's six letters and digits.
std::string staged_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".update-"; }
constexpr std::size_t unique_letters = 6;

bool is_staged_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + unique_letters) return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Whether `name` beneath `folder` still is the file `known` was read from.
bool same_file(int folder, const char* name, const struct stat& known) {
    struct stat now{};
    return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == known.st_dev &&
           now.st_ino == known.st_ino;
}

}  // namespace

void remove_stale_packages(const std::filesystem::path& target) {
    // Every name is looked at and removed beneath the folder's own descriptor, never followed.
    morwick::UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return;
    morwick::UniqueFd for_listing(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    if (!for_listing.valid()) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(for_listing.get()), &::closedir);
    if (!listing) return;
    for_listing.release();
    const std::string prefix = staged_prefix(target);
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!is_staged_name(entry->d_name, prefix)) continue;
        // Non-blocking, so a fifo of that name cannot hold the start up.
        morwick::UniqueFd file(
            ::openat(folder.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.valid()) continue;
        struct stat st{};
        if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        // Locked: another instance is downloading into it (see create). A shared lock conflicts
        // with that exclusive one alone, and where flock is a byte-range lock (NFS) a read-only
        // descriptor can take it, which an exclusive one needs write access for.
        if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) continue;
        // The name may have been given to another file since it was opened.
        if (!same_file(folder.get(), entry->d_name, st)) continue;
        ::unlinkat(folder.get(), entry->d_name, 0);
    }
}

Result<StagedPackage> StagedPackage::create(const std::filesystem::path& target) {
    // The file is locked for its whole life, so another instance's clean-up leaves it alone. A
    // clean-up may remove it in the moment before the lock is taken: then another one is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string pattern = (target.parent_path() / (staged_prefix(target) + "XXXXXX")).string();
        morwick::UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd.valid()) return system_error("cannot create a file beside " + target.string());
        if (::flock(fd.get(), LOCK_EX) != 0) {
            const auto failed = system_error("cannot lock the package");
            ::unlink(pattern.c_str());
            return failed;
        }
        struct stat st{};
        if (::fstat(fd.get(), &st) == 0 && same_file(AT_FDCWD, pattern.c_str(), st))
            return StagedPackage(target, pattern, fd.release());
    }
    return error("update: the file beside " + target.string() + " was removed as it was made");
}

StagedPackage::StagedPackage(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      installed_(std::exchange(other.installed_, true)) {}

StagedPackage::~StagedPackage() {
    // Removed while still locked, so no clean-up can take the name meanwhile.
    if (!installed_ && !temp_.empty()) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

Result<void> StagedPackage::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return system_error("cannot write the package");
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        size_ += static_cast<std::uint64_t>(n);
    }
    return {};
}

Result<void> StagedPackage::verify_and_install(std::string_view signature_base64, const PublicKey& key) {
    if (::fsync(fd_) != 0) return system_error("cannot flush the package");
    // What is checked is what lies on disk under this very file, the bytes that will run.
    if (auto verified = verify_descriptor(fd_, signature_base64, key); !verified) return verified;

    struct stat current{};
    const mode_t mode = ::stat(target_.c_str(), &current) == 0 ? (current.st_mode & 07777) : 0755;
    if (::fchmod(fd_, mode) != 0) return system_error("cannot set the package's mode");
    if (::fsync(fd_) != 0) return system_error("cannot flush the package");
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return system_error("cannot replace " + target_.string());
    installed_ = true;
    const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace morwick::updater
