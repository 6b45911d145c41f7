#pragma once
#include <functional>

#include "lib/config/app_context.hpp"

namespace morwick::shell {

using ContextFactory = std::function<AppContext(AssetProvider)>;

// Assembles the shell, builds the context on its own thread, builds the shell and runs its event
// loop; never returns. `run_with` takes the context factory (create_app_context in the program).
[[noreturn]] void run();
[[noreturn]] void run_with(const ContextFactory& make_context);

}  // namespace morwick::shell
