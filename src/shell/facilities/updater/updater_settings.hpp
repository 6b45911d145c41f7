#pragma once
// The updater's section of the configuration, read once at set-up.
#include <optional>
#include <string>

#include "base/result.hpp"
#include "lib/invoke.hpp"
#include "signature.hpp"
#include "update_limits.hpp"

namespace morwick::updater {

struct UpdaterSettings {
    std::string endpoint;  // https address of the manifest
    PublicKey key;
    // Only a test build's configuration names these: a certificate authority trusted besides
    // the system's, and a shorter stall time-out.
    std::optional<std::string> trusted_ca_file;
    UpdateLimits limits;
};

Result<UpdaterSettings> read_updater_settings(const Json& section);

}  // namespace morwick::updater
