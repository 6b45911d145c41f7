/*
 * Answers "exit" and "restart" through the injected ProcessControl; any other name returns false,
 * leaving the call unclaimed.
 */
#include "process_commands.hpp"

#include <utility>

#include "lib/command_args.hpp"

namespace morwick::process_facility {

CommandHandler make_process_handler(ProcessControl control) {
    return [control = std::move(control)](const CommandCall& call, const Respond& respond) {
        if (call.name == "exit") {
            int code = 0;
            // A missing or null `code` exits with 0; a value that is not a whole number is refused
            // and the program keeps running.
            if (const Json* given = arg(call, "code"); given != nullptr && !given->is_null()) {
                if (!given->is_number_integer()) {
                    respond(CommandReply::fail("invalid args `code` for command `exit`: expected a whole number"));
                    return true;
                }
                code = given->get<int>();
            }
            // The reply is sent before exit is called, so the answer goes out first.
            respond(CommandReply::ok(nullptr));
            control.exit(code);
            return true;
        }
        if (call.name == "restart") {
            // When the next start cannot be arranged, the failure is reported and no exit follows.
            if (auto started = control.start_after_exit(); !started) {
                respond(CommandReply::fail(started.error()));
                return true;
            }
            respond(CommandReply::ok(nullptr));
            control.exit(0);
            return true;
        }
        return false;
    };
}

}  // namespace morwick::process_facility
