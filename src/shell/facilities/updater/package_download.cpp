/*
 * Keeps one download's bytes within the limits while they are staged. create checks the
 * signature's form and prepares the staged file, and started records the announced length.
 * received checks each slice against both the limit and that length before writing it. finish
 * installs only a complete, non-empty package whose signature verifies.
 */
#include "package_download.hpp"

#include <utility>

namespace morwick::updater {

Result<PackageDownload> PackageDownload::create(const std::filesystem::path& executable, std::string signature,
                                                PublicKey key, UpdateLimits limits) {
    // A signature that cannot be read fails before a single byte is fetched.
    if (auto parsed = parse_signature(signature); !parsed) return Error{parsed.error()};
    auto staged = StagedPackage::create(executable);
    if (!staged) return Error{staged.error()};
    return PackageDownload(std::move(*staged), std::move(signature), key, limits);
}

PackageDownload::PackageDownload(StagedPackage staged, std::string signature, PublicKey key, UpdateLimits limits)
    : staged_(std::move(staged)), signature_(std::move(signature)), key_(key), limits_(limits) {}

Result<void> PackageDownload::started(std::optional<std::uint64_t> content_length) {
    if (content_length && *content_length > limits_.max_package_bytes)
        return error("update: the package is larger than " + std::to_string(limits_.max_package_bytes) + " bytes");
    content_length_ = content_length;
    return {};
}

Result<void> PackageDownload::received(std::span<const std::uint8_t> chunk) {
    // This is a running total: with a limit of 100 and 90 bytes staged, a 20-byte slice makes 110
    // and is refused before anything is written.
    if (staged_.size() + chunk.size() > limits_.max_package_bytes)
        return error("update: the package is larger than " + std::to_string(limits_.max_package_bytes) + " bytes");
    if (content_length_ && staged_.size() + chunk.size() > *content_length_)
        return error("update: the server sent more than the announced length");
    return staged_.write(chunk);
}

Result<void> PackageDownload::finish() {
    // Without an announced length only emptiness is checked here; with one, receiving fewer bytes
    // than announced fails.
    if (content_length_ && staged_.size() != *content_length_)
        return error("update: the download is incomplete (" + std::to_string(staged_.size()) + " of " +
                     std::to_string(*content_length_) + " bytes)");
    if (staged_.size() == 0) return error("update: the package is empty");
    return staged_.verify_and_install(signature_, key_);
}

}  // namespace morwick::updater
