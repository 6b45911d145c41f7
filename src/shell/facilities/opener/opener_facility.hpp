#pragma once
#include "shell/facility.hpp"

namespace morwick::shell {

// The "opener" facility: addresses within the opener scope of the application context,
// opened with the system's default handler.
Facility make_opener_facility();

}  // namespace morwick::shell
