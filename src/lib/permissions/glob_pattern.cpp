#include <fnmatch.h>

#include "lib/permissions/permissions.hpp"

namespace morwick::permissions {

std::optional<GlobPattern> GlobPattern::compile(std::string pattern) {
    if (pattern.empty() || pattern.find('\0') != std::string::npos) return std::nullopt;
    return GlobPattern(std::move(pattern));
}

bool GlobPattern::matches(std::string_view label) const {
    // fnmatch needs a terminated text; a label holding NUL never matches
    const std::string text(label);
    if (text.find('\0') != std::string::npos) return false;
    return ::fnmatch(text_.c_str(), text.c_str(), 0) == 0;
}

}  // namespace morwick::permissions
