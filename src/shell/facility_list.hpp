#pragma once
// The facilities in their registration order: single instance first, so that a second
// start ends before anything else is set up.
#include <vector>

#include "shell/facility.hpp"

namespace morwick::shell {

std::vector<Facility> registered_facilities();

}  // namespace morwick::shell
