#include "shell/command_router.hpp"

#include <exception>
#include <memory>

#include "base/page_text.hpp"
#include "lib/permissions/bridge_check.hpp"

namespace morwick::shell {
std::string not_found_text(std::string_view command) {
    return "Command " + page_text(command) + " not found";
}

namespace {

// Compares without an early exit, so the time taken tells nothing about the key.
bool same_key(std::string_view a, std::string_view b) {
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    return diff == 0 && !a.empty();
}

// Runs a handler; a call it does not take is refused as not found, and a handler that throws
// answers with the exception's text.
void run_handler(const CommandHandler& handler, const CommandCall& call, const Respond& respond,
                 const std::string& full_name) {
    auto answered = std::make_shared<bool>(false);
    const Respond once = [respond, answered](CommandReply reply) {
        if (*answered) return;
        *answered = true;
        respond(std::move(reply));
    };
    try {
        if (handler && handler(call, once)) return;
    } catch (const std::exception& e) {
        return once(CommandReply::fail(e.what()));
    } catch (...) {
        return once(CommandReply::fail("command failed"));
    }
    once(CommandReply::fail(not_found_text(full_name)));
}

}  // namespace

CommandRouter::CommandRouter(std::string invoke_key, const permissions::AllowedCommands& allowed,
                             std::string app_origin)
    : invoke_key_(std::move(invoke_key)), allowed_(&allowed), app_origin_(std::move(app_origin)) {}

void CommandRouter::add_facility(std::string name, CommandHandler handler) {
    families_.push_back({std::move(name), std::move(handler)});
}

void CommandRouter::set_handler(CommandHandler handler) { handler_ = std::move(handler); }

Result<void> CommandRouter::admit(std::string_view key, const CommandCall& call) const {
    if (!same_key(invoke_key_, key)) return error(std::string(invalid_key_text));
    if (call.name.starts_with("plugin:")) return permissions::acl_check(*allowed_, call, app_origin_);
    // The application's own commands are not in the permission table, but only the
    // application's own page may call them.
    if (call.origin != app_origin_) return error(permissions::not_allowed_text(call.name));
    return {};
}

void CommandRouter::route(std::string_view key, CommandCall call, const Respond& respond) const {
    if (auto admitted = admit(key, call); !admitted) return respond(CommandReply::fail(admitted.error()));
    const std::string full = call.name;

    if (full.starts_with("plugin:")) {
        const auto bar = full.find('|');
        if (bar == std::string::npos) return respond(CommandReply::fail(not_found_text(full)));
        const std::string_view family = std::string_view(full).substr(7, bar - 7);
        for (const auto& f : families_) {
            if (f.name != family) continue;
            call.name = full.substr(bar + 1);
            return run_handler(f.handler, call, respond, full);
        }
        return respond(CommandReply::fail(not_found_text(full)));
    }

    run_handler(handler_, call, respond, full);
}

}  // namespace morwick::shell
