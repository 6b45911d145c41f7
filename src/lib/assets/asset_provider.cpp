/*
 * Finds the embedded entry for a request path and turns it into an answer. The stored Brotli
 * stream is decoded on each request, and the content type comes from the entry's path. HTML
 * answers get a policy built from the configured one, the nonce and the table's hashes; that
 * policy is placed as a meta element, and a UTF-8 charset is added to the type.
 */
#include "lib/assets/asset_provider.hpp"

#include "lib/assets/brotli.hpp"
#include "lib/assets/content_security_policy.hpp"
#include "lib/assets/content_type.hpp"

namespace morwick {
namespace {

bool is_html(std::string_view path) {
    return path.ends_with(".html") || path.ends_with(".htm");
}

}  // namespace

const EmbeddedAsset* AssetProvider::resolve(std::string_view path) const {
    // An empty path means the root, and a missing leading slash is added, so "about" and "/about"
    // look up the same keys.
    std::string wanted(path.empty() ? "/" : path);
    if (wanted.front() != '/') wanted.insert(wanted.begin(), '/');
    if (const auto* hit = table_->find(wanted)) return hit;
    if (const auto* hit = table_->find(wanted + ".html")) return hit;
    std::string folder = wanted;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    // Trailing slashes are stripped first, so "/docs/" tries "/docs/index.html" and "/" tries
    // "/index.html".
    if (const auto* hit = table_->find(folder + "/index.html")) return hit;
    // Any unknown path falls back to the start page.
    return table_->find(start_page_path);
}

Result<ServedAsset> AssetProvider::serve(std::string_view path, std::string_view configured_policy,
                                         std::string_view nonce) const {
    const EmbeddedAsset* entry = resolve(path);
    if (!entry) return error("asset not found: " + std::string(path));
    auto plain = brotli_decode(entry->data, entry->plain_size);
    if (!plain) return error("failed to decompress asset " + std::string(entry->path));

    ServedAsset served;
    served.path = std::string(entry->path);
    served.content_type = std::string(content_type_for(entry->path));
    if (is_html(entry->path)) {
        served.policy = page_policy(configured_policy, nonce, table_->script_hashes,
                                    table_->hashes_of_page(entry->path));
        const std::string html(plain->begin(), plain->end());
        const std::string with_meta = with_policy_meta(html, served.policy);
        served.body.assign(with_meta.begin(), with_meta.end());
        served.content_type += ";charset=utf-8";
    } else {
        served.body = std::move(*plain);
    }
    return served;
}

}  // namespace morwick
