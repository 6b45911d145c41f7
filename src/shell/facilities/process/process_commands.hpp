#pragma once
// "plugin:process|exit" and "plugin:process|restart", with the shell's exit and the
// start of the next process injected.
#include <functional>

#include "base/result.hpp"
#include "lib/invoke.hpp"

namespace morwick::process_facility {

struct ProcessControl {
    // Ends the program the way closing its window does.
    std::function<void(int code)> exit;
    // Arranges for the executable to start again once this process has ended.
    std::function<Result<void>()> start_after_exit;
};

CommandHandler make_process_handler(ProcessControl control);

}  // namespace morwick::process_facility
