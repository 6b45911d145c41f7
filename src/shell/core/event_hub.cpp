/*
 * Keeps the page's listeners in a map ordered by id and sends delivered events through the
 * callback given at construction. make_event_handler exposes listen and unlisten as commands.
 * listen reads the handler's channel and an optional target; unlisten removes a listener only when
 * the event name matches. deliver filters by event name and, for listeners bound to a label, by
 * the window label.
 */
#include "shell/core/event_hub.hpp"

#include "lib/command_args.hpp"
#include "shell/facility.hpp"

namespace morwick::shell {
namespace {

// A label comes back only when the target is an object with a string kind other than "Any" and a
// string label. Anything else means any window: {"kind":"Window","label":"main"} gives "main", but
// {"kind":"Window"} with no label gives any window.
std::optional<std::string> target_label(const Json& target) {
    if (!target.is_object()) return std::nullopt;
    const auto kind = target.find("kind");
    if (kind == target.end() || !kind->is_string() || *kind == "Any") return std::nullopt;
    const auto label = target.find("label");
    if (label == target.end() || !label->is_string()) return std::nullopt;
    return label->get<std::string>();
}

// Only unsigned JSON numbers count, so a negative or fractional eventId is treated as missing.
std::optional<std::uint64_t> id_arg(const CommandCall& call, std::string_view name) {
    const Json* value = arg(call, name);
    if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
    return value->get<std::uint64_t>();
}

}  // namespace

std::uint64_t EventHub::listen(std::string event, const Json& target, std::uint64_t channel) {
    // Ids start at 1 and are not reused, even after unlisten or clear, since neither resets
    // next_id_.
    const std::uint64_t id = next_id_++;
    listeners_.emplace(id, Listener{std::move(event), target_label(target), channel});
    return id;
}

bool EventHub::unlisten(const std::string& event, std::uint64_t id) {
    const auto it = listeners_.find(id);
    // A wrong event name leaves the listener in place even when the id exists.
    if (it == listeners_.end() || it->second.event != event) return false;
    listeners_.erase(it);
    return true;
}

void EventHub::deliver(const std::string& event, const std::string& window_label, const Json& payload) {
    // Copied first: a receiver may not change the table under the loop.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> receivers;
    for (const auto& [id, listener] : listeners_)
        if (listener.event == event && (!listener.label || *listener.label == window_label))
            receivers.emplace_back(id, listener.channel);
    for (const auto& [id, channel] : receivers) send_(channel, Json{{"event", event}, {"id", id}, {"payload", payload}});
}

void EventHub::clear() { listeners_.clear(); }

CommandHandler make_event_handler(EventHub& hub) {
    return [&hub](const CommandCall& call, const Respond& respond) {
        const auto event = string_arg(call, "event");
        if (call.name == "listen") {
            const Json* handler = arg(call, "handler");
            const auto channel = handler ? channel_id(*handler) : std::nullopt;
            if (!event || event->empty() || !channel)
                respond(CommandReply::fail("listen needs an event name and a handler channel"));
            else {
                const Json* target = arg(call, "target");
                respond(CommandReply::ok(hub.listen(*event, target ? *target : Json(), *channel)));
            }
        } else if (call.name == "unlisten") {
            const auto id = id_arg(call, "eventId");
            if (!event || !id) respond(CommandReply::fail("unlisten needs an event name and an event id"));
            else {
                // The result is dropped, so an unknown id still answers ok.
                hub.unlisten(*event, *id);
                respond(CommandReply::ok());
            }
        } else {
            // Names other than listen and unlisten go back to the router, which answers not found.
            return false;
        }
        return true;
    };
}

}  // namespace morwick::shell
