#pragma once
// A downloaded package on its way to replacing the executable: written into a temporary file
// beside it, checked, then renamed over it in one step. The executable stays whole on every
// failure; a package that is not installed is removed with this object.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "signature.hpp"

namespace morwick::updater {

// Removes what downloads that never ended (a killed process) left in the folder of `target`: the
// regular files of this user named like a staged package of it. Links and folders stay, and so
// does a package that another running instance holds locked while it downloads.
void remove_stale_packages(const std::filesystem::path& target);

class StagedPackage {
public:
    // A new temporary file in the folder of `target`, locked (flock) until it has replaced the
    // executable or is removed.
    static Result<StagedPackage> create(const std::filesystem::path& target);

    StagedPackage(StagedPackage&& other) noexcept;
    StagedPackage& operator=(StagedPackage&&) = delete;
    StagedPackage(const StagedPackage&) = delete;
    ~StagedPackage();

    Result<void> write(std::span<const std::uint8_t> bytes);
    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return temp_; }

    // Flushes the file to disk, checks the bytes on disk against the signature and, when they
    // hold, gives the file the executable's mode and renames it over the executable.
    Result<void> verify_and_install(std::string_view signature_base64, const PublicKey& key);

private:
    StagedPackage(std::filesystem::path target, std::filesystem::path temp, int fd);
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool installed_ = false;
};

}  // namespace morwick::updater
