#pragma once
// This process's arguments as the kernel holds them, bytes unchanged: Qt later drops its own
// options from argv and reads the rest as UTF-8, so what it hands on is not what was given.
#include <string>
#include <vector>

namespace morwick::process_facility {

// The program path first, as it was started. `given_to_main` stands in when `command_line`
// cannot be read (no /proc), so a restart still passes the arguments on.
std::vector<std::string> own_arguments(std::vector<std::string> given_to_main,
                                       const char* command_line = "/proc/self/cmdline");

}  // namespace morwick::process_facility
