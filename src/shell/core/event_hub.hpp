#pragma once
// The page's event listeners ("plugin:event|listen"), and the events the shell sends them.
// A listener names an event, a target (any window, or the window with a label) and the channel
// its events go to. Listeners belong to the page's load: a reload drops them all.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "lib/invoke.hpp"

namespace morwick::shell {

// Sent to window `main` whenever its size changes (maximise, restore, snap, drag, edge resize);
// the payload is {width, height} in physical pixels.
inline constexpr const char* kWindowResizedEvent = "morwick://resize";

class EventHub {
public:
    using Send = std::function<void(std::uint64_t channel, const Json& message)>;

    explicit EventHub(Send send) : send_(std::move(send)) {}

    // `target` is {"kind": "Any"} or {"kind": "Window"|"Webview"|"WebviewWindow", "label": ...};
    // absent means any. Answers the new listener's id.
    std::uint64_t listen(std::string event, const Json& target, std::uint64_t channel);
    // Whether a listener of that event had that id.
    bool unlisten(const std::string& event, std::uint64_t id);
    // Sends {event, id, payload} to every listener of `event` whose target admits `window_label`.
    void deliver(const std::string& event, const std::string& window_label, const Json& payload);
    void clear();
    std::size_t size() const { return listeners_.size(); }

private:
    struct Listener {
        std::string event;
        std::optional<std::string> label;  // nothing: any window
        std::uint64_t channel = 0;
    };
    Send send_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

// The "event" family over the hub: listen {event, target, handler: channel} -> id,
// unlisten {event, eventId}.
CommandHandler make_event_handler(EventHub& hub);

}  // namespace morwick::shell
