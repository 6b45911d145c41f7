/*
 * Builds the "app" facility, whose handler answers the version, name, identifier, Qt version and
 * multiple-window support from the context's config.
 */
#include "shell/core/app_facility.hpp"

#include <QtGlobal>

namespace morwick::shell {

Facility make_app_facility(const AppContext& context) {
    Facility f;
    f.name = "app";
    // Copied so the handler, which captures it by value, keeps it after `context` is gone.
    const AppConfig config = context.config;
    f.handler = [config](const CommandCall& call, const Respond& respond) {
        if (call.name == "version") respond(CommandReply::ok(config.version));
        else if (call.name == "name") respond(CommandReply::ok(config.product_name));
        else if (call.name == "identifier") respond(CommandReply::ok(config.identifier));
        else if (call.name == "toolkit_version") respond(CommandReply::ok(QT_VERSION_STR));
        else if (call.name == "supports_multiple_windows") respond(CommandReply::ok(false));
        else return false;
        // A name matched above has already answered; an unknown name returns false, and the router
        // then answers not found.
        return true;
    };
    return f;
}

}  // namespace morwick::shell
