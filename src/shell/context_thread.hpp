#pragma once
// Runs the context creation on a thread of its own with an 8 MiB stack and takes its result.
#include <functional>
#include <string>
#include <variant>

#include "lib/config/app_context.hpp"

namespace morwick::shell {

inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

struct ThreadNotStarted {
    std::string system_error;
};
struct ContextPanicked {};

using ContextOutcome = std::variant<AppContext, ThreadNotStarted, ContextPanicked>;

// Starts the thread, joins it at once and answers what it produced.
ContextOutcome create_context_on_thread(const std::function<AppContext()>& make_context);

}  // namespace morwick::shell
