#pragma once
// The application's own command handler: answers `debug_log` and `open_log_dir`.
#include "lib/invoke.hpp"

namespace morwick {

// A `morwick::CommandHandler`: returns false for every other command name (the bridge then
// refuses the call as not found); when it returns true it has already answered.
bool dispatch_command(const CommandCall& call, const Respond& respond);

}  // namespace morwick
