#include "opener_commands.hpp"

#include <utility>

#include "base/result.hpp"
#include "lib/command_args.hpp"

namespace morwick::opener_facility {

namespace {

// The call's address when the page may open it, or why not.
Result<std::string> url_to_open(const CommandCall& call, const permissions::GlobalScopes& scopes) {
    auto url = string_arg(call, "url");
    if (!url) return error("invalid args `url` for command `open_url`: expected a text");
    // The page names no program: a caller-chosen program would turn a link into a launch.
    if (const Json* with = arg(call, "with"); with && !with->is_null())
        return error("invalid args `with` for command `open_url`: a program cannot be chosen");
    if (!permissions::opener_url_allowed(scopes, *url)) return error("Not allowed to open url " + *url);
    return std::move(*url);
}

}  // namespace

CommandHandler make_opener_handler(const permissions::GlobalScopes& scopes, UrlLauncher launch) {
    return [&scopes, launch = std::move(launch)](const CommandCall& call, const Respond& respond) {
        if (call.name != "open_url") return false;
        const auto address = url_to_open(call, scopes);
        if (!address) {
            respond(CommandReply::fail(address.error()));
            return true;
        }
        const auto launched = launch(*address);
        if (!launched) respond(CommandReply::fail("Failed to open url " + *address + ": " + launched.error()));
        else respond(CommandReply::ok(nullptr));
        return true;
    };
}

}  // namespace morwick::opener_facility
