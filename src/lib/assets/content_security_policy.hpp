#pragma once
// The policy an HTML answer carries: the configured one, with the answer's nonce in script-src
// and style-src and the scripts' hashes in script-src.
#include <span>
#include <string>
#include <string_view>

namespace morwick {

std::string page_policy(std::string_view configured, std::string_view nonce,
                        std::span<const std::string_view> script_hashes,
                        std::span<const std::string_view> page_hashes);

// The policy as a meta element placed first in the head, so that it governs every script of the
// document (this web view cannot send response headers).
std::string with_policy_meta(std::string_view html, std::string_view policy);

// Nonce text for one answer: Base64 of 16 random bytes.
std::string fresh_nonce();

}  // namespace morwick
