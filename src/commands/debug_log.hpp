#pragma once
// `debug_log` {msg}: the page's line in the back end's log, as an INFO event of `frontend`.
#include "lib/invoke.hpp"

namespace morwick::commands {

// A missing or non-string `msg` fails the call (naming `msg` and `debug_log`) and logs nothing.
CommandReply debug_log(const CommandCall& call);

}  // namespace morwick::commands
