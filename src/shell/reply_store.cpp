/*
 * Keeps byte answers under tokens made from 16 OS-random bytes written as 32 lowercase hex
 * characters; take hands an answer out once and erases it.
 */
#include "shell/reply_store.hpp"

#include <array>
#include <cstdio>

#include "lib/random/os_random.hpp"

namespace morwick::shell {

std::string ReplyStore::put(Bytes bytes) {
    std::array<std::uint8_t, 16> random{};
    os_random_fill(random);
    std::string token;
    for (auto b : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    waiting_[token] = std::move(bytes);
    return token;
}

std::optional<Bytes> ReplyStore::take(const std::string& token) {
    auto it = waiting_.find(token);
    // An unknown token, or one already taken, answers nullopt.
    if (it == waiting_.end()) return std::nullopt;
    Bytes bytes = std::move(it->second);
    waiting_.erase(it);
    return bytes;
}

}  // namespace morwick::shell
