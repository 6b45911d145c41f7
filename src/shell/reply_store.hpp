#pragma once
// Byte answers waiting for the page to take them: each is handed out once, under a random token.
#include <map>
#include <optional>
#include <string>

#include "lib/invoke.hpp"

namespace morwick::shell {

class ReplyStore {
public:
    std::string put(Bytes bytes);
    std::optional<Bytes> take(const std::string& token);
    // Drops what a page that went away never took.
    void clear() { waiting_.clear(); }

private:
    std::map<std::string, Bytes> waiting_;
};

}  // namespace morwick::shell
