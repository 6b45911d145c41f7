#include "opener_commands.hpp"

#include <utility>

namespace morwick::opener_facility {

CommandHandler make_opener_handler(const permissions::GlobalScopes& scopes, UrlLauncher launch) {
    return [&scopes, launch = std::move(launch)](const CommandCall& call, const Respond& respond) {
        if (call.name != "open_url") return false;
        const Json* url = call.args.is_object() && call.args.contains("url") ? &call.args["url"] : nullptr;
        if (!url || !url->is_string()) {
            respond(CommandReply::fail("invalid args `url` for command `open_url`: expected a text"));
            return true;
        }
        // The page names no program: a caller-chosen program would turn a link into a launch.
        if (call.args.contains("with") && !call.args["with"].is_null()) {
            respond(CommandReply::fail("invalid args `with` for command `open_url`: a program cannot be chosen"));
            return true;
        }
        const std::string address = url->get<std::string>();
        if (!permissions::opener_url_allowed(scopes, address)) {
            respond(CommandReply::fail("Not allowed to open url " + address));
            return true;
        }
        if (!launch(address)) {
            respond(CommandReply::fail("Failed to open url " + address));
            return true;
        }
        respond(CommandReply::ok(nullptr));
        return true;
    };
}

}  // namespace morwick::opener_facility
