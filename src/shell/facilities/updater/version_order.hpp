#pragma once
// Orders release versions: numeric parts compared as numbers ("0.4.10" is newer than "0.4.9"),
// missing parts count as 0, a pre-release is older than its release; build metadata is ignored.
#include <string_view>

#include "base/result.hpp"

namespace morwick::updater {

// Negative when a is older than b, 0 when equal, positive when newer; an error for a text that
// is not a version.
Result<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace morwick::updater
