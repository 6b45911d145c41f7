#pragma once
// The shell's own "app" family: what the application is.
#include "shell/facility.hpp"

namespace morwick::shell {

Facility make_app_facility(const AppContext& context);

}  // namespace morwick::shell
