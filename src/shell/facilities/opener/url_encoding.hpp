#pragma once
// An address as the web view writes it (a link's href may keep "|", "{ }", "^" or a stray "%")
// in the one form every handler reads the same way.
#include <string>

#include "base/result.hpp"

namespace morwick::shell {

// Parsed tolerantly, then in its encoded form; a text that is no address at all is refused with the
// parser's first complaint.
Result<std::string> encoded_url(const std::string& text);

}  // namespace morwick::shell
