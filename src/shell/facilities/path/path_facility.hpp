#pragma once
#include "shell/facility.hpp"

namespace morwick::shell {

// The "path" facility: joining paths.
Facility make_path_facility();

}  // namespace morwick::shell
