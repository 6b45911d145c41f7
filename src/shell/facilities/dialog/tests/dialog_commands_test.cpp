/*
 * Tests the open command against a picker that only records its calls. It then checks, through the
 * real fs handler, that the picked-folder set gates read_dir: a chosen folder becomes listable,
 * while its parent and a cancelled pick do not.
 */
#include <filesystem>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialog_commands.hpp"
#include "shell/facilities/fs/fs_commands.hpp"
#include "test_support/temp_folder.hpp"

namespace stdfs = std::filesystem;
using namespace morwick;

namespace {

// Each picker callback is stored in pending, so a test decides when, and with what, the user
// answers.
struct Harness {
    std::vector<std::string> titles;
    std::vector<dialog_facility::PickDone> pending;
    // The same set is given to both handlers; this is how a pick made through dialog shows up in
    // fs.
    std::shared_ptr<fs_facility::PickedFolders> picked = std::make_shared<fs_facility::PickedFolders>();
    CommandHandler dialog = dialog_facility::make_dialog_handler(
        [this](const std::string& title, dialog_facility::PickDone done) {
            titles.push_back(title);
            pending.push_back(std::move(done));
        },
        picked);
    CommandHandler fs = fs_facility::make_fs_handler(picked);

    // Opens the picker; the reply lands in `reply` once the picker answers.
    void open(Json options, std::optional<CommandReply>& reply) {
        CommandCall c;
        c.name = "open";
        c.args = {{"options", std::move(options)}};
        // An ASSERT inside a void helper returns only from the helper, not from the test that
        // called it.
        ASSERT_TRUE(dialog(c, [&reply](CommandReply r) { reply = std::move(r); }));
    }
    CommandReply list(const std::string& path) {
        CommandCall c;
        c.name = "read_dir";
        c.args = {{"path", path}};
        std::optional<CommandReply> reply;
        // read_dir is expected to answer before fs returns, since the reply is read right after
        // the call.
        fs(c, [&](CommandReply r) { reply = std::move(r); });
        return *reply;
    }
};

const Json kFolderOptions = {{"directory", true}, {"multiple", false}, {"title", "Choose image folder"}};

TEST(DialogOpen, ChosenFolderIsAnsweredAndOpensItToTheFileCommands) {
    const morwick::testing::TempFolder temp("dialog");
    const stdfs::path& dir = temp.path();
    stdfs::create_directories(dir / "photos");
    Harness h;
    // Before any pick, the folder is refused with a forbidden-path error.
    EXPECT_THAT(h.list((dir / "photos").string()).error, ::testing::HasSubstr("forbidden path"));

    std::optional<CommandReply> reply;
    h.open(kFolderOptions, reply);
    EXPECT_FALSE(reply.has_value()) << "the answer waits for the user";
    ASSERT_EQ(h.titles, std::vector<std::string>{"Choose image folder"});
    // Stands in for the user choosing the photos folder.
    h.pending.at(0)((dir / "photos").string());
    ASSERT_TRUE(reply && !reply->is_error());
    EXPECT_EQ(reply->value, (dir / "photos").string());

    EXPECT_FALSE(h.list((dir / "photos").string()).is_error());
    // Access reaches the picked folder only; its parent stays refused.
    EXPECT_TRUE(h.list(dir.string()).is_error()) << "the parent was not picked";
}

TEST(DialogOpen, CancelAnswersNullAndOpensNothing) {
    Harness h;
    std::optional<CommandReply> reply;
    h.open(kFolderOptions, reply);
    h.pending.at(0)(std::nullopt);
    ASSERT_TRUE(reply && !reply->is_error());
    EXPECT_TRUE(reply->value.is_null());
    // A cancel must not widen access; even the file-system root stays refused.
    EXPECT_TRUE(h.list("/").is_error());
}

TEST(DialogOpen, OnlyTheSingleFolderChooserIsOffered) {
    // The cases are directory false, no options, and multiple true; each fails the check before
    // the picker is called.
    for (Json options : {Json{{"directory", false}}, Json::object(), Json{{"directory", true}, {"multiple", true}}}) {
        Harness h;
        std::optional<CommandReply> reply;
        h.open(options, reply);
        ASSERT_TRUE(reply && reply->is_error()) << options;
        EXPECT_TRUE(h.titles.empty());
    }
}

}  // namespace
