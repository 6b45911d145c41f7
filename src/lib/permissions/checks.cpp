/*
 * Decides whether a caller may run a command by looking up the command key in a grant table and
 * testing each grant's origin rule and window or webview label patterns. In the two-table form, a
 * matching denial outweighs any allowance. Opener URLs are checked against the "opener" global
 * scope: the scheme is validated, any whitespace or control character refuses the URL, and the
 * scheme is lowercased before glob matching, with deny entries checked before allow entries.
 */
#include <algorithm>
#include <cctype>

#include <fnmatch.h>

#include "base/page_text.hpp"
#include "lib/permissions/permissions.hpp"

namespace morwick::permissions {

namespace {

// A Local grant refuses every caller whose page is not the local one. Otherwise, one matching
// window pattern or one matching webview pattern is enough. A grant with both lists empty admits
// no one.
bool admits(const CommandGrant& grant, const Caller& caller) {
    if (grant.origin == GrantOrigin::Local && !caller.local_page) return false;
    const auto matches = [](std::string_view label) {
        return [label](const GlobPattern& p) { return p.matches(label); };
    };
    return std::any_of(grant.windows.begin(), grant.windows.end(), matches(caller.window_label)) ||
           std::any_of(grant.webviews.begin(), grant.webviews.end(), matches(caller.webview_label));
}

bool any_admits(const AllowedCommands& table, std::string_view key, const Caller& caller) {
    const auto entry = table.find(key);
    // A key absent from the table is refused, so commands are allowed only by listing them.
    if (entry == table.end()) return false;
    return std::any_of(entry->second.begin(), entry->second.end(),
                       [&](const CommandGrant& g) { return admits(g, caller); });
}

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by ":".
// The opener hands the text to the system, so the text checked must be the text opened:
// whitespace and control characters, which URL parsers strip or reinterpret, refuse it.
std::optional<std::string> normalized_url(std::string_view url) {
    const auto colon = url.find(':');
    // A colon at index 0 means an empty scheme. A URL with no colon has no scheme at all; both are
    // refused.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    std::string out(url);
    for (const char ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    }
    std::transform(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(colon), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool url_matches_any(const std::vector<Json>& entries, const std::string& url) {
    return std::any_of(entries.begin(), entries.end(), [&](const Json& e) {
        // Entries that are not objects, or that lack a string "url", never match.
        if (!e.is_object()) return false;
        const auto it = e.find("url");
        if (it == e.end() || !it->is_string()) return false;
        return ::fnmatch(it->get_ref<const std::string&>().c_str(), url.c_str(), 0) == 0;
    });
}

}  // namespace

bool is_allowed(const AllowedCommands& allowed, std::string_view key, const Caller& caller) {
    return any_admits(allowed, key, caller);
}

bool is_allowed(const AllowedCommands& allowed, const DeniedCommands& denied, std::string_view key,
                const Caller& caller) {
    // The deny table is consulted first, so one admitting denial refuses the call whatever the
    // allowances say.
    return !any_admits(denied, key, caller) && any_admits(allowed, key, caller);
}

std::string not_allowed_text(std::string_view command) {
    return "Command " + page_text(command) + " not allowed by ACL";
}

bool opener_url_allowed(const GlobalScopes& scopes, std::string_view url) {
    const auto scope = scopes.find("opener");
    // Without an "opener" scope every URL is refused, as is any URL that normalized_url rejects.
    if (scope == scopes.end()) return false;
    const auto normalized = normalized_url(url);
    if (!normalized) return false;
    return !url_matches_any(scope->second.deny, *normalized) && url_matches_any(scope->second.allow, *normalized);
}

}  // namespace morwick::permissions
