#pragma once
// "plugin:path|join". Qt-free, so it is tested directly.
#include <string>
#include <vector>

#include "lib/invoke.hpp"

namespace morwick::path_facility {

// Joins like the platform's path type (an absolute part starts over) and resolves "." and
// "..", so the joined text says where a write would really land.
std::string join_paths(const std::vector<std::string>& parts);

// Answers "join" (the bare command name); returns false for any other.
CommandHandler make_path_handler();

}  // namespace morwick::path_facility
