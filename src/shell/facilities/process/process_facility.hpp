#pragma once
#include <string>
#include <vector>

#include "shell/facility.hpp"

namespace morwick::shell {

// The "process" facility: `exit` ends the program with a code, `restart` ends it and starts the
// executable on disk again (after an update, the new one) with the same arguments.
// `main_arguments` are those `main` received, for a system that cannot tell them otherwise.
Facility make_process_facility(std::vector<std::string> main_arguments);

}  // namespace morwick::shell
