#pragma once
// Programs the application starts for the user (the file manager, the handler of a link): in the
// environment the user gave the application, without what the application added for itself.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace morwick::commands {

// The system's handler of folders and addresses.
inline constexpr std::string_view kSystemOpener = "xdg-open";

// Looked up on PATH, `argument` as its one argument, not waited for and reaped once it ends;
// the spawn error's text when it could not be started.
Result<void> start_user_program(std::string_view program, const std::string& argument);

}  // namespace morwick::commands
