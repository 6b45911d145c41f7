/*
 * Tests the command dispatcher end to end through the real log. One temporary folder, set up once
 * for the whole process, receives every log line, and each check drains the log and searches all
 * of its files. The `debug_log` cases cover escaping, cutting and argument rejection. The
 * `open_log_dir` cases put a recording `xdg-open` script first on PATH and check its arguments,
 * the signals it starts with, the reply and the log line, and that many calls add at most one
 * thread and leave no child behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "commands/commands.hpp"
#include "commands/open_log_dir.hpp"
#include "qz_kit/logging/logging.hpp"
#include "test_support/stand_in_script.hpp"
#include "test_support/temp_folder.hpp"

namespace morwick {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole process logs into one temporary folder, set up before the first test.
class LoggingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder.emplace("qzcmd");
        root = folder->path();
        // The filter names the two categories the tests search for, `frontend` and
        // `morwick_desktop_lib`, both at info.
        qz_kit::logging::init_logging(root / "logs", "morwick_desktop_lib=info,frontend=info", "0.0.1");
    }
    void TearDown() override { folder.reset(); }
    std::optional<testing::TempFolder> folder;
    static inline fs::path root;
};
// Registered at namespace scope so gtest runs SetUp before any test; gtest owns the environment
// from here on.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);

std::string logged() {
    // Draining first makes a line emitted just before visible in the files; the text of every file
    // in the folder is joined.
    qz_kit::logging::drain_logs(std::chrono::seconds(10));
    std::string text;
    for (const auto& e : fs::directory_iterator(LoggingEnvironment::root / "logs")) text += read_text(e.path());
    return text;
}

std::optional<CommandReply> call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandReply> reply;
    CommandCall c;
    c.name = name;
    c.args = std::move(args);
    const bool handled = dispatch_command(c, [&](CommandReply r) {
        EXPECT_FALSE(reply.has_value()) << "answered twice";
        reply = std::move(r);
    });
    // `handled` must match whether `respond` ran: true means exactly one answer, and false means
    // none, with an empty reply.
    EXPECT_EQ(handled, reply.has_value()) << name;
    return reply;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

struct DebugLogCase {
    const char* label;
    Json args;
    std::optional<std::string> line;  // the expected line's tail, or a rejection
};

class DebugLog : public ::testing::TestWithParam<DebugLogCase> {};

TEST_P(DebugLog, WritesTheMessageOrRejectsTheArgument) {
    const auto& c = GetParam();
    const auto reply = call("debug_log", c.args);
    ASSERT_TRUE(reply.has_value());
    const std::string text = logged();
    if (c.line) {
        ASSERT_FALSE(reply->is_error()) << reply->error;
        EXPECT_TRUE(reply->value.is_null());
        // The tail must follow the level and category and end the line, which shows the message
        // stayed on one line.
        EXPECT_NE(text.find(" INFO frontend: " + *c.line + "\n"), std::string::npos) << text;
    } else {
        ASSERT_TRUE(reply->is_error());
        EXPECT_NE(reply->error.find("`msg`"), std::string::npos) << reply->error;
        EXPECT_NE(reply->error.find("`debug_log`"), std::string::npos) << reply->error;
        // The label is also a key of these arguments, so finding it nowhere in the log shows the
        // call wrote nothing.
        EXPECT_EQ(text.find(c.label), std::string::npos) << "nothing written";
    }
}

// Worked cut: 1000 "汉" are 3000 bytes; 682 of them fill 2046 bytes, and a 683rd would make 2049,
// more than 2048, so the cut falls after whole characters. In `one_line` the newline and ESC
// become escapes, while the quotes and 汉字 stay.
INSTANTIATE_TEST_SUITE_P(
    Args, DebugLog,
    ::testing::Values(
        DebugLogCase{"plain", Json{{"msg", "ERR: plain @10:5"}}, "ERR: plain @10:5"},
        DebugLogCase{"one_line", Json{{"msg", "two\nlines \"quoted\" 汉字\x1b[0m"}}, "two\\nlines \"quoted\" 汉字\\x1b[0m"},
        DebugLogCase{"cut", Json{{"msg", std::string(5000, 'e')}}, std::string(2048, 'e') + "…[cut, 5000 bytes in all]"},
        DebugLogCase{"cut_between_characters", Json{{"msg", repeated("汉", 1000)}}, repeated("汉", 682) + "…[cut, 3000 bytes in all]"},
        DebugLogCase{"extra", Json{{"msg", "extra ignored"}, {"level", "error"}}, "extra ignored"},
        DebugLogCase{"number", Json{{"msg", 42}, {"number", true}}, std::nullopt},
        DebugLogCase{"null", Json{{"msg", nullptr}, {"null", true}}, std::nullopt},
        DebugLogCase{"missing", Json{{"missing", "no msg"}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DebugLogEmpty, WritesALineEndingInTheCategory) {
    ASSERT_FALSE(call("debug_log", Json{{"msg", ""}})->is_error());
    EXPECT_NE(logged().find(" INFO frontend: \n"), std::string::npos);
}

TEST(DispatchCommand, OtherNamesAreNotHandled) {
    // Matching is exact and case-sensitive, so a different case, a space, a newline, the empty
    // name and a plugin-style name all go unhandled.
    for (const char* name : {"Debug_log", "debug_log ", " open_log_dir", "open_log_dir\n", "OPEN_LOG_DIR", "", "plugin:fs|read_dir"})
        EXPECT_FALSE(call(name, Json{{"msg", "x"}}).has_value()) << name;
}

// A file manager stand-in on PATH that records its arguments.
class OpenLogDir : public ::testing::Test {
protected:
    void SetUp() override {
        bin = temp.path();
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    // Each test replaces PATH, so the value saved in SetUp is put back here.
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }
    void install_stand_in() {
        const auto script = bin / "xdg-open";
        const std::string part = testing::shell_word((bin / "args.part").string());
        // The script writes to args.part and then renames it, so a reader never sees a
        // half-written file; each argument is followed by '|'.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << part << "\nmv " << part << " "
                              << testing::shell_word((bin / "args").string()) << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    std::string stand_in_args() {
        // Polls up to 1000 times at 10 ms, about 10 seconds, because the started program is not
        // waited for.
        for (int i = 0; i < 1000 && !fs::exists(bin / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return read_text(bin / "args");
    }
    const testing::TempFolder temp{"qzcmd"};
    fs::path bin;
    std::string saved_path;
};

TEST_F(OpenLogDir, StartsTheFileManagerOnTheLogFolder) {
    install_stand_in();
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    const auto dir = LoggingEnvironment::root / "logs";

    const auto reply = call("open_log_dir", Json{{"ignored", 1}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value, Json(true));
    EXPECT_EQ(stand_in_args(), dir.string() + "|");
    // The success line is logged at INFO under `morwick_desktop_lib::logging`, with the folder and
    // the program's name.
    EXPECT_NE(logged().find(" INFO morwick_desktop_lib::logging: open_log_dir: revealed " + dir.string() +
                            " via xdg-open\n"),
              std::string::npos);
}

TEST_F(OpenLogDir, RecreatesADeletedFolder) {
    install_stand_in();
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    const auto dir = bin / "deleted" / "com.morwick.app" / "logs";
    // A folder under parents that do not exist yet, given to reveal_log_dir directly instead of
    // through dispatch.
    const auto outcome = commands::reveal_log_dir(dir);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(stand_in_args(), dir.string() + "|");
    EXPECT_EQ(outcome.value(), "open_log_dir: revealed " + dir.string() + " via xdg-open");
}

TEST_F(OpenLogDir, NoFileManagerAnswersFalseWithItsErrorLine) {
    setenv("PATH", bin.string().c_str(), 1);
    const auto reply = call("open_log_dir");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value, Json(false));
    const auto dir = (LoggingEnvironment::root / "logs").string();
    EXPECT_NE(logged().find("ERROR morwick_desktop_lib::logging: open_log_dir: spawn xdg-open for " + dir +
                            " failed: No such file or directory\n"),
              std::string::npos);
}

// Started as from the user's shell whatever the calling thread blocked and the process ignored:
// the stand-in records its own mask and ignored signals ("SigBlk:\t…", "SigIgn:\t…").
TEST_F(OpenLogDir, TheFileManagerStartsWithNoSignalBlockedOrIgnored) {
    testing::write_signal_recorder(bin / "xdg-open", bin / "args");
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    // The C library's own signals, below SIGRTMIN, which its spawn leaves ignored in the child.
    unsigned long long reserved_by_libc = 0;
    // Bit n - 1 stands for signal n, so signals 32 up to SIGRTMIN - 1 set bits 31 upward.
    for (int number = 32; number < SIGRTMIN; ++number) reserved_by_libc |= 1ULL << (number - 1);
    struct Case {
        const char* label;
        int blocked;  // on the calling thread, 0 for none
        int ignored;  // by the process, 0 for none
    };
    for (const Case c : {Case{"blocked", SIGUSR1, 0}, Case{"ignored", 0, SIGPIPE}, Case{"both", SIGTERM, SIGUSR2}}) {
        fs::remove(bin / "args");
        sigset_t mask, previous;
        sigemptyset(&mask);
        if (c.blocked) sigaddset(&mask, c.blocked);
        pthread_sigmask(SIG_BLOCK, &mask, &previous);
        struct sigaction ignore{}, before{};
        ignore.sa_handler = SIG_IGN;
        if (c.ignored) sigaction(c.ignored, &ignore, &before);
        const auto reply = call("open_log_dir");
        // The disposition and the mask are restored right after the call, before any assertion can
        // return early and leave them changed.
        if (c.ignored) sigaction(c.ignored, &before, nullptr);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ASSERT_TRUE(reply.has_value()) << c.label;
        unsigned long long blocked = ~0ULL, ignored = ~0ULL;
        // Both masks start as all ones, so a field that was not parsed cannot pass as empty.
        ASSERT_EQ(std::sscanf(stand_in_args().c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2) << c.label;
        EXPECT_EQ(blocked, 0u) << c.label;
        // Only the bits the C library keeps for itself may stay ignored.
        EXPECT_EQ(ignored & ~reserved_by_libc, 0u) << c.label;
    }
}

std::size_t thread_count() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Processes whose parent is this one, ended (zombies) or not.
std::size_t child_count() {
    std::size_t n = 0;
    const std::string me = std::to_string(getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string stat = read_text(e.path() / "stat");
        // The command name in parentheses may hold spaces or ')', so the state and the parent pid
        // are read after the last ')'; /proc entries that are not processes read as empty and are
        // skipped.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me) ++n;
    }
    return n;
}

TEST_F(OpenLogDir, ManyCallsNeedNoThreadEachAndLeaveNoProcessBehind) {
    const auto script = bin / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nsleep 1\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    const std::size_t threads_before = thread_count();
    for (int i = 0; i < 8; ++i) ASSERT_EQ(call("open_log_dir")->value, Json(true));
    // At most one more thread: the single reaping thread, started by the first call if it was not
    // running already.
    EXPECT_LE(thread_count(), threads_before + 1);
    // Waits up to about 10 seconds while the reaper's 250 ms sweeps collect the sleeping children.
    for (int i = 0; i < 1000 && child_count() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(child_count(), 0u);
}

TEST(RevealLogDir, WithoutAFolderThereIsNothingToOpen) {
    const auto outcome = commands::reveal_log_dir(std::nullopt);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "open_log_dir: logging not initialized, nothing to open");
}

}  // namespace
}  // namespace morwick
