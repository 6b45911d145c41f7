/*
 * Turns the updater's configuration section into UpdaterSettings. Required entries are checked in
 * order and the first missing or invalid one fails with its message; optional entries are taken
 * only when they have the right type and are skipped otherwise.
 */
#include "updater_settings.hpp"

namespace morwick::updater {

Result<UpdaterSettings> read_updater_settings(const Json& section) {
    if (!section.is_object()) return error("update: the updater is not configured");
    const auto endpoints = section.find("endpoints");
    // Only the first endpoint is used; any others are ignored.
    if (endpoints == section.end() || !endpoints->is_array() || endpoints->empty() || !(*endpoints)[0].is_string())
        return error("update: no update endpoint is configured");
    UpdaterSettings settings;
    settings.endpoint = (*endpoints)[0].get<std::string>();
    if (settings.endpoint.rfind("https://", 0) != 0) return error("update: the update endpoint is not https");
    const auto pubkey = section.find("pubkey");
    if (pubkey == section.end() || !pubkey->is_string()) return error("update: no public key is configured");
    auto key = parse_public_key(pubkey->get<std::string>());
    // The key parser's message is passed on unchanged.
    if (!key) return Error{key.error()};
    settings.key = *key;
    if (const auto ca = section.find("trusted_ca_file"); ca != section.end() && ca->is_string())
        settings.trusted_ca_file = ca->get<std::string>();
    // A non-integer value leaves the default of 60000 ms.
    if (const auto stall = section.find("stall_timeout_ms"); stall != section.end() && stall->is_number_integer())
        settings.limits.stall_timeout_ms = stall->get<int>();
    return settings;
}

}  // namespace morwick::updater
