#pragma once
// Runs the context creation on a thread of its own with an 8 MiB stack and takes its result.
#include <functional>
#include <string>

#include "base/result.hpp"
#include "lib/config/app_context.hpp"

namespace morwick::shell {

inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// The one line written when context creation fails; exit code 101.
inline constexpr const char* context_panic_line =
    "the generated application context panicked during creation";

// Starts the thread, joins it at once and answers the context, or the line that ends the
// program: the thread could not be started, or the creation panicked (context_panic_line).
Result<AppContext> create_context_on_thread(const std::function<AppContext()>& make_context);

}  // namespace morwick::shell
