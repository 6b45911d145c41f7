#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "process_commands.hpp"
#include "restart_after_exit.hpp"

using namespace morwick;
namespace fs = std::filesystem;

namespace {

struct Recorder {
    std::vector<int> exits;
    int starts = 0;
    bool start_ok = true;
    CommandHandler handler = process_facility::make_process_handler({
        [this](int code) { exits.push_back(code); },
        [this]() -> Result<void> {
            ++starts;
            if (!start_ok) return error("restart: fork failed");
            return {};
        },
    });
    std::optional<CommandReply> call(const std::string& name, Json args = Json::object()) {
        CommandCall c;
        c.name = name;
        c.args = std::move(args);
        std::optional<CommandReply> reply;
        handled = handler(c, [&](CommandReply r) { reply = std::move(r); });
        return reply;
    }
    bool handled = false;
};

TEST(ProcessCommands, ExitEndsWithTheGivenCode) {
    Recorder r;
    ASSERT_TRUE(r.call("exit", {{"code", 3}}));
    ASSERT_TRUE(r.call("exit"));
    auto bad = r.call("exit", {{"code", "three"}});
    ASSERT_TRUE(bad && bad->is_error());
    EXPECT_EQ(r.exits, (std::vector<int>{3, 0}));
    EXPECT_FALSE(r.call("kill"));
    EXPECT_FALSE(r.handled);
}

TEST(ProcessCommands, RestartArrangesTheNextStartThenEnds) {
    Recorder r;
    auto ok = r.call("restart");
    ASSERT_TRUE(ok && !ok->is_error());
    EXPECT_EQ(r.starts, 1);
    EXPECT_EQ(r.exits, (std::vector<int>{0}));

    Recorder failing;
    failing.start_ok = false;
    auto failed = failing.call("restart");
    ASSERT_TRUE(failed && failed->is_error());
    EXPECT_EQ(failed->error, "restart: fork failed");
    EXPECT_TRUE(failing.exits.empty());
}

TEST(RestartAfterExit, TheNextProgramStartsOnlyOnceTheCallerHasEnded) {
    const fs::path dir = fs::temp_directory_path() / ("restart-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path marker = dir / "marker";
    const fs::path script = dir / "next.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > \"" << marker.string() << "\"\n";
    fs::permissions(script, fs::perms(0755));

    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t caller = ::fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        ::close(gate[1]);
        if (!process_facility::restart_after_exit(script.string(), {script.string(), "--a", "b c"})) ::_exit(1);
        char byte;
        (void)::read(gate[0], &byte, 1);  // lives until the test lets it end
        ::_exit(0);
    }
    ::close(gate[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker)) << "started while the caller still ran";
    ::close(gate[1]);
    int status = 0;
    ::waitpid(caller, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "--a b c");
    fs::remove_all(dir);
}

}  // namespace
