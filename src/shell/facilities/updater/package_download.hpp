#pragma once
// One package download as the transfer reports it: its announced length, its slices and its end.
// Counts the bytes, keeps them within the limits, stages them beside the executable and installs
// them only when the whole announced package arrived and its signature holds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"
#include "signature.hpp"
#include "staged_package.hpp"
#include "update_limits.hpp"

namespace morwick::updater {

class PackageDownload {
public:
    static Result<PackageDownload> create(const std::filesystem::path& executable, std::string signature,
                                          PublicKey key, UpdateLimits limits);

    // The server's announced length, if any; refused above the limit.
    Result<void> started(std::optional<std::uint64_t> content_length);
    Result<void> received(std::span<const std::uint8_t> chunk);
    // The transfer ended without an error: checks completeness and signature, then installs.
    Result<void> finish();

    std::optional<std::uint64_t> content_length() const { return content_length_; }
    std::uint64_t bytes() const { return staged_.size(); }

private:
    PackageDownload(StagedPackage staged, std::string signature, PublicKey key, UpdateLimits limits);
    StagedPackage staged_;
    std::string signature_;
    PublicKey key_;
    UpdateLimits limits_;
    std::optional<std::uint64_t> content_length_;
};

}  // namespace morwick::updater
