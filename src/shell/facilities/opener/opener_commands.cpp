#include "opener_commands.hpp"

#include <utility>

#include "base/page_text.hpp"
#include "base/result.hpp"
#include "lib/command_args.hpp"
#include "qz_kit/logging/logging.hpp"

namespace morwick::opener_facility {

namespace {

// The call's address, encoded, when the page may open it, or why not.
Result<std::string> url_to_open(const CommandCall& call, const permissions::GlobalScopes& scopes,
                                const UrlEncoder& encode) {
    auto url = string_arg(call, "url");
    if (!url) return error("invalid args `url` for command `open_url`: expected a text");
    // The page names no program: a caller-chosen program would turn a link into a launch.
    if (const Json* with = arg(call, "with"); with && !with->is_null())
        return error("invalid args `with` for command `open_url`: a program cannot be chosen");
    const auto refused = [&] { return error("Not allowed to open url " + page_text(*url)); };
    if (!permissions::opener_url_allowed(scopes, *url)) return refused();
    auto encoded = encode(*url);
    // The parser's complaint quotes the character it stopped at: page text as much as the address.
    if (!encoded) return error("Failed to open url " + page_text(*url) + ": " + page_text(encoded.error()));
    // What the handler is given is what the scope judges.
    if (!permissions::opener_url_allowed(scopes, *encoded)) return refused();
    return std::move(*encoded);
}

}  // namespace

CommandHandler make_opener_handler(const permissions::GlobalScopes& scopes, UrlEncoder encode, UrlLauncher launch) {
    return [&scopes, encode = std::move(encode), launch = std::move(launch)](const CommandCall& call,
                                                                             const Respond& respond) {
        if (call.name != "open_url") return false;
        const auto fail = [&](const std::string& why) {
            qz_kit::logging::log_line("WARN", "open_url: " + why);
            respond(CommandReply::fail(why));
        };
        const auto address = url_to_open(call, scopes, encode);
        if (!address) {
            fail(address.error());
            return true;
        }
        const auto launched = launch(*address);
        if (!launched) fail("Failed to open url " + page_text(*address) + ": " + launched.error());
        else respond(CommandReply::ok(nullptr));
        return true;
    };
}

}  // namespace morwick::opener_facility
