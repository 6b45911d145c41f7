#include "staged_package.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace morwick::updater {
namespace {

Error system_error(const std::string& what) { return error("update: " + what + ": " + std::strerror(errno)); }

}  // namespace

Result<StagedPackage> StagedPackage::create(const std::filesystem::path& target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return system_error("cannot create a file beside " + target.string());
    return StagedPackage(target, pattern, fd);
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
    if (fd_ >= 0) ::close(fd_);
    if (!installed_ && !temp_.empty()) ::unlink(temp_.c_str());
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
