/*
 * Checks the message command's arguments and shows the injected box, replying only once the box
 * reports the user's choice.
 */
#include "message_commands.hpp"

#include <utility>

#include "lib/command_args.hpp"

namespace morwick::dialog_facility {

CommandHandler make_message_handler(MessageBox box) {
    return [box = std::move(box)](const CommandCall& call, const Respond& respond) {
        if (call.name != "message") return false;
        const auto message = string_arg(call, "message");
        if (!message) {
            respond(CommandReply::fail("invalid args `message` for command `message`: expected a text"));
            return true;
        }
        auto buttons = MessageButtons::Ok;
        // An absent or null buttons argument keeps Ok; any other value, including a non-string
        // such as 1, is refused.
        if (const Json* named = arg(call, "buttons"); named != nullptr && !named->is_null()) {
            if (*named == "OkCancel") buttons = MessageButtons::OkCancel;
            else if (*named != "Ok") {
                respond(CommandReply::fail(R"(invalid args `buttons` for command `message`: expected "Ok" or "OkCancel")"));
                return true;
            }
        }
        // respond is copied into the callback, so the reply can come long after this handler has
        // returned.
        box(*message, buttons, [respond](bool ok) { respond(CommandReply::ok(ok ? "Ok" : "Cancel")); });
        return true;
    };
}

}  // namespace morwick::dialog_facility
