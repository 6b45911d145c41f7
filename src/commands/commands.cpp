/*
 * Routes a command by its exact name to one of two handlers and answers through `respond` exactly
 * once; any other name returns false with no answer.
 */
#include "commands/commands.hpp"

#include "commands/debug_log.hpp"
#include "commands/open_log_dir.hpp"
#include "qz_kit/logging/logging.hpp"

namespace morwick {

bool dispatch_command(const CommandCall& call, const Respond& respond) {
    if (call.name == "debug_log") {
        respond(commands::debug_log(call));
        return true;
    }
    if (call.name == "open_log_dir") {
        const auto revealed = commands::reveal_log_dir(qz_kit::logging::log_dir());
        // The outcome goes to the log as one INFO or ERROR line, while the page learns only true
        // or false.
        qz_kit::logging::log_line(revealed ? "INFO" : "ERROR", revealed ? *revealed : revealed.error());
        respond(CommandReply::ok(revealed.ok()));
        return true;
    }
    return false;
}

}  // namespace morwick
