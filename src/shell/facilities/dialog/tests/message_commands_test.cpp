/*
 * Tests the message command with a box that only records what it was asked to show, so each test
 * answers the box itself and checks the reply that follows.
 */
#include <optional>

#include <gtest/gtest.h>

#include "message_commands.hpp"

using namespace morwick;
using dialog_facility::MessageButtons;

namespace {

// One recorded box: its text, its buttons and the callback that answers it.
struct Shown {
    std::string message;
    MessageButtons buttons;
    dialog_facility::MessageDone done;
};

struct Harness {
    std::vector<Shown> shown;
    CommandHandler handler = dialog_facility::make_message_handler(
        [this](const std::string& message, MessageButtons buttons, dialog_facility::MessageDone done) {
            shown.push_back({message, buttons, std::move(done)});
        });

    bool call(const std::string& name, Json args, std::optional<CommandReply>& reply) {
        CommandCall c;
        c.name = name;
        c.args = std::move(args);
        return handler(c, [&reply](CommandReply r) { reply = std::move(r); });
    }
};

TEST(DialogMessage, AnswersTheChosenButtonOnceTheBoxCloses) {
    // Each case holds the args, the buttons the box should receive, the user's choice and the
    // expected reply.
    struct Case {
        Json args;
        MessageButtons buttons;
        bool ok;
        const char* answer;
    };
    for (const Case& c : {Case{{{"message", "Saved"}}, MessageButtons::Ok, true, "Ok"},
                          Case{{{"message", "Remove?"}, {"buttons", "OkCancel"}}, MessageButtons::OkCancel, true, "Ok"},
                          Case{{{"message", "Remove?"}, {"buttons", "OkCancel"}}, MessageButtons::OkCancel, false, "Cancel"},
                          Case{{{"message", "<b>x</b>"}, {"buttons", "Ok"}}, MessageButtons::Ok, true, "Ok"}}) {
        Harness h;
        std::optional<CommandReply> reply;
        ASSERT_TRUE(h.call("message", c.args, reply));
        EXPECT_FALSE(reply.has_value()) << "the answer waits for the user";
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].message, c.args["message"].get<std::string>());
        EXPECT_EQ(h.shown[0].buttons, c.buttons);
        // Answering the box is what produces the reply.
        h.shown[0].done(c.ok);
        ASSERT_TRUE(reply && !reply->is_error());
        EXPECT_EQ(reply->value, c.answer);
    }
}

TEST(DialogMessage, RefusesCallsWithoutATextOrWithOtherButtonsAndShowsNothing) {
    // A missing message, a non-text message, an unknown button name and a non-string buttons value
    // are each refused before any box is shown. The handler still returns true, since the command
    // is its own.
    for (const Json& args : {Json::object(), Json{{"message", 3}}, Json{{"message", "x"}, {"buttons", "YesNo"}},
                             Json{{"message", "x"}, {"buttons", 1}}}) {
        Harness h;
        std::optional<CommandReply> reply;
        ASSERT_TRUE(h.call("message", args, reply));
        ASSERT_TRUE(reply && reply->is_error()) << args.dump();
        EXPECT_TRUE(h.shown.empty());
    }
}

TEST(DialogMessage, LeavesOtherCommandsAlone) {
    Harness h;
    std::optional<CommandReply> reply;
    // open belongs to the folder handler; false means this handler passes it on, and no reply is
    // sent.
    EXPECT_FALSE(h.call("open", Json{{"options", Json::object()}}, reply));
    EXPECT_FALSE(reply.has_value());
}

}  // namespace
