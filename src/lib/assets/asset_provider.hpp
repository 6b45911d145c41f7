#pragma once
// Serves the embedded page: lookup with fallbacks, decompression per request, content type, and
// the policy every HTML answer carries.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/assets/embedded_assets.hpp"
#include "lib/bytes.hpp"

namespace morwick {

struct ServedAsset {
    std::string path;                 // the entry that answered
    std::string content_type;
    Bytes body;                       // plain bytes; HTML with the policy element in its head
    std::string policy;               // the HTML answer's policy, "" for other files
};

class AssetProvider {
public:
    explicit AssetProvider(const EmbeddedAssetTable& table) : table_(&table) {}

    const EmbeddedAssetTable& table() const { return *table_; }

    // The path, then the path + ".html", then the path + "/index.html", then the start page.
    const EmbeddedAsset* resolve(std::string_view path) const;

    // Answers a request path; the error text when the stored stream does not decode.
    // `configured_policy` is the configuration's policy; `nonce` is fresh for every answer.
    Result<ServedAsset> serve(std::string_view path, std::string_view configured_policy,
                              std::string_view nonce) const;

private:
    const EmbeddedAssetTable* table_;
};

inline constexpr std::string_view start_page_path = "/index.html";

}  // namespace morwick
