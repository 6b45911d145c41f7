/*
 * Builds the Content-Security-Policy each HTML answer carries and places it in the page. The
 * configured policy is split on semicolons. Its script-src gets the nonce source plus every script
 * and page hash, its style-src gets the nonce source, and either directive is added when missing.
 * The result goes into a meta element after the first opening head tag, and fresh_nonce gives the
 * base64 of 16 random bytes.
 */
#include "lib/assets/content_security_policy.hpp"

#include <array>
#include <cctype>
#include <vector>

#include "lib/encoding/base64.hpp"
#include "lib/random/os_random.hpp"

namespace morwick {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The name is the text up to the first space; a directive with no value, such as a bare
// "script-src", is its whole text.
std::string_view directive_name(std::string_view directive) {
    return directive.substr(0, directive.find(' '));
}

// Escapes the characters that would end an attribute value or start markup.
std::string attribute_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string page_policy(std::string_view configured, std::string_view nonce,
                        std::span<const std::string_view> script_hashes,
                        std::span<const std::string_view> page_hashes) {
    const std::string nonce_source = "'nonce-" + std::string(nonce) + "'";
    std::string script_extra = nonce_source;
    for (auto h : script_hashes) script_extra += " " + std::string(h);
    for (auto h : page_hashes) script_extra += " " + std::string(h);

    std::vector<std::string> directives;
    bool has_script = false, has_style = false;
    std::string_view rest = configured;
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        std::string_view part = trim(rest.substr(0, semi));
        // Without another semicolon this part is the last; the empty parts from ";;" or a trailing
        // ";" are skipped.
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        if (part.empty()) continue;
        std::string directive(part);
        if (directive_name(part) == "script-src") {
            directive += " " + script_extra;
            has_script = true;
        } else if (directive_name(part) == "style-src") {
            directive += " " + nonce_source;
            has_style = true;
        }
        directives.push_back(std::move(directive));
    }
    // Example: "default-src 'self'; script-src 'self'" with nonce "abc" and one hash h gives
    // "default-src 'self'; script-src 'self' 'nonce-abc' h; style-src 'nonce-abc'".
    if (!has_script) directives.push_back("script-src " + script_extra);
    if (!has_style) directives.push_back("style-src " + nonce_source);

    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d;
    }
    return out;
}

std::string with_policy_meta(std::string_view html, std::string_view policy) {
    const std::string meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + attribute_text(policy) + "\">";
    // After the opening head tag; a document without one gets the element in front.
    std::string lower(html);
    // Case is folded byte by byte on a copy of the same length, so positions found in it index the
    // original html.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto head = lower.find("<head");
    // "<head" counts only when followed by '>' or whitespace, so "<header" is passed over; a
    // "<head" at the very end stops the search.
    while (head != std::string::npos && head + 5 < lower.size() && lower[head + 5] != '>' &&
           !std::isspace(static_cast<unsigned char>(lower[head + 5])))
        head = lower.find("<head", head + 5);
    if (head != std::string::npos) {
        // With no '>' after the tag, the element goes in front instead.
        const auto close = lower.find('>', head);
        if (close != std::string::npos) {
            std::string out(html.substr(0, close + 1));
            out += meta;
            out += html.substr(close + 1);
            return out;
        }
    }
    return meta + std::string(html);
}

std::string fresh_nonce() {
    std::array<std::uint8_t, 16> bytes{};
    os_random_fill(bytes);
    return base64_encode(bytes);
}

}  // namespace morwick
