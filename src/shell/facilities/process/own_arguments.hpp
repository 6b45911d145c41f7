#pragma once
// This process's arguments as the kernel holds them, bytes unchanged: Qt later drops its own
// options from argv and reads the rest as UTF-8, so what it hands on is not what was given.
#include <string>
#include <vector>

namespace morwick::process_facility {

// The program path first, as it was started.
std::vector<std::string> own_arguments();

}  // namespace morwick::process_facility
