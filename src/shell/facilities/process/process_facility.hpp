#pragma once
#include "shell/facility.hpp"

namespace morwick::shell {

// The "process" facility: `exit` ends the program with a code, `restart` ends it and starts the
// executable on disk again (after an update, the new one) with the same arguments.
Facility make_process_facility();

}  // namespace morwick::shell
