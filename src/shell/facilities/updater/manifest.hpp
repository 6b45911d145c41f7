#pragma once
// The update server's answer: the offered version, its notes and date, and the package's
// address and signature, per platform or given directly.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/invoke.hpp"
#include "update_limits.hpp"

namespace morwick::updater {

// The platform this build installs for.
inline constexpr std::string_view platform_key = "linux-x86_64";

struct Manifest {
    std::string version;
    std::string notes;     // "" when absent
    std::string pub_date;  // "" when absent
    std::string url;       // https address of the package
    std::string signature; // Base64 of the two-line signature file
    Json raw;              // the whole answer as sent
};

// Reads the answer for `platform`; an error names what is wrong with it. An answer nested deeper
// than `max_depth` is refused before any of it is built.
Result<Manifest> parse_manifest(std::string_view text, std::string_view platform = platform_key,
                                std::size_t max_depth = UpdateLimits{}.max_manifest_depth);

}  // namespace morwick::updater
