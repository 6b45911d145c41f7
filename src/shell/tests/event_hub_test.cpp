/*
 * Checks the event commands served by make_event_handler over an EventHub. The fixture's hub
 * records every (channel, message) it sends, so tests can see exactly which listeners a delivery
 * reached. "listen" registers a channel for an event and a target and answers with an id.
 * deliver() sends to each listener whose event and window match, in registration order. "unlisten"
 * needs both the id and the same event name, and clear() drops everything. Malformed listen or
 * unlisten calls are refused without registering anything.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/core/event_hub.hpp"

namespace morwick::shell {
namespace {

struct Sent {
    std::uint64_t channel;
    Json message;
};

struct Fixture {
    std::vector<Sent> sent;
    // Must stay declared after `sent` and before `handler`: members initialise in declaration
    // order, the send callback writes into `sent`, and `handler` is built from `hub`.
    EventHub hub{[this](std::uint64_t channel, const Json& message) { sent.push_back({channel, message}); }};
    CommandHandler handler = make_event_handler(hub);

    CommandReply call(const std::string& name, Json args) {
        CommandCall c;
        c.name = name;
        c.args = std::move(args);
        c.window_label = "main";
        // Starts as a failure, so a handler that claims the call but never responds shows up as an
        // error.
        CommandReply reply = CommandReply::fail("no answer");
        EXPECT_TRUE(handler(c, [&](CommandReply r) { reply = std::move(r); }));
        return reply;
    }
};

TEST(EventHub, ListenersReceiveTheirEventForTheirWindowUntilUnlistened) {
    Fixture f;
    const Json main = {{"kind", "Window"}, {"label", "main"}};
    const auto a = f.call("listen", {{"event", kWindowResizedEvent}, {"target", main}, {"handler", "__CHANNEL__:7"}});
    const auto any = f.call("listen", {{"event", kWindowResizedEvent}, {"target", {{"kind", "Any"}}}, {"handler", "__CHANNEL__:8"}});
    f.call("listen", {{"event", kWindowResizedEvent}, {"target", {{"kind", "Window"}, {"label", "other"}}}, {"handler", "__CHANNEL__:9"}});
    f.call("listen", {{"event", "something-else"}, {"target", main}, {"handler", "__CHANNEL__:10"}});
    ASSERT_FALSE(a.is_error());
    ASSERT_FALSE(any.is_error());
    // Each listen gets its own id. That id is what comes back as "id" in sent messages and what
    // unlisten takes.
    EXPECT_NE(a.value, any.value);

    f.hub.deliver(kWindowResizedEvent, "main", {{"width", 1280}, {"height", 800}});
    // Channel 9 targets another window and channel 10 another event, so only 7 (window "main") and
    // 8 (any window) receive.
    ASSERT_EQ(f.sent.size(), 2u);
    EXPECT_EQ(f.sent[0].channel, 7u);
    EXPECT_EQ(f.sent[0].message, (Json{{"event", kWindowResizedEvent}, {"id", a.value}, {"payload", {{"width", 1280}, {"height", 800}}}}));
    EXPECT_EQ(f.sent[1].channel, 8u);

    // Unlisten needs the same event name; a wrong one leaves the listener.
    f.call("unlisten", {{"event", "something-else"}, {"eventId", a.value}});
    // The earlier unlisten named the wrong event, so the listener was still there for this one to
    // remove.
    EXPECT_FALSE(f.call("unlisten", {{"event", kWindowResizedEvent}, {"eventId", a.value}}).is_error());
    f.sent.clear();
    f.hub.deliver(kWindowResizedEvent, "main", nullptr);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].channel, 8u);

    // A reloaded page's listeners are gone with it.
    f.hub.clear();
    f.sent.clear();
    f.hub.deliver(kWindowResizedEvent, "main", nullptr);
    EXPECT_TRUE(f.sent.empty());
}

TEST(EventHub, RefusesListenWithoutEventOrChannel) {
    Fixture f;
    // The handler must be a channel string, so a bare number is refused. Likewise, a missing event
    // or a non-numeric eventId is refused.
    EXPECT_TRUE(f.call("listen", {{"event", kWindowResizedEvent}, {"handler", 5}}).is_error());
    EXPECT_TRUE(f.call("listen", {{"handler", "__CHANNEL__:1"}}).is_error());
    EXPECT_TRUE(f.call("unlisten", {{"event", kWindowResizedEvent}, {"eventId", "x"}}).is_error());
    EXPECT_EQ(f.hub.size(), 0u);
}

}  // namespace
}  // namespace morwick::shell
