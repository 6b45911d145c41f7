/*
 * Tests the process command handler and `restart_after_exit`. `Recorder` builds a handler from an
 * exit callback and a start callback and keeps the codes, the start count and the reply.
 * `start_caller` forks a child that prepares its own state, calls `restart_after_exit`, reports
 * back through one pipe and then blocks on a second pipe until the test closes it, so the test
 * decides when the caller ends. The restart tests read the waiting child or the restarted program
 * through `/proc` (status fields, descriptor links) and through marker files that scripts write,
 * always polling with bounded loops. Some tests make this process a child subreaper so that the
 * orphaned waiting child can be reaped here.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "own_arguments.hpp"
#include "process_commands.hpp"
#include "restart_after_exit.hpp"
#include "test_support/stand_in_script.hpp"
#include "test_support/temp_folder.hpp"

using namespace morwick;
namespace fs = std::filesystem;

namespace {

// The two callbacks capture `this`, so a Recorder has to stay where it was built; a copy would
// still record into the original.
struct Recorder {
    std::vector<int> exits;
    int starts = 0;
    bool start_ok = true;
    CommandHandler handler = process_facility::make_process_handler({
        [this](int code) { exits.push_back(code); },
        [this]() -> Result<void> {
            ++starts;
            // The restart test expects this exact text to come back unchanged as the reply's
            // error.
            if (!start_ok) return error("restart: fork failed");
            return {};
        },
    });
    // Holds a reply only when the handler answered before returning; an unknown command leaves it
    // empty.
    std::optional<CommandReply> call(const std::string& name, Json args = Json::object()) {
        CommandCall c;
        c.name = name;
        c.args = std::move(args);
        std::optional<CommandReply> reply;
        handled = handler(c, [&](CommandReply r) { reply = std::move(r); });
        return reply;
    }
    // Set by every call to whether the handler took the command.
    bool handled = false;
};

// Code 3 and an absent code (0) both end, giving exits {3, 0}; a non-number code gets an error
// reply and no exit; "kill" gets no reply and the handler returns false.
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

// A restart calls the starter once and then exits with 0; when the starter fails, its message
// becomes the reply and nothing exits, so the process keeps running.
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

// A process that arranges a restart of `program` after `prepare`, then lives until `release` closes.
struct Caller {
    // Stays -1 when a pipe could not be made or fork failed, which is why the tests assert a
    // positive pid.
    pid_t pid = -1;
    // Write end of the gate pipe: closing it gives the caller end-of-file, and the caller then
    // exits with 0.
    int release = -1;
};

// Answers once the caller says its restart call has returned (or it has ended), so what the test
// reads of the caller is what the call left behind, not a state on its way.
Caller start_caller(const std::function<void()>& prepare, const std::string& program,
                    const std::vector<std::string>& arguments,
                    process_facility::InheritedClosing closing = process_facility::InheritedClosing::close_range_first) {
    // `gate` holds the caller until the test releases it; `arranged` carries one byte back once
    // the restart call has returned.
    int gate[2];
    int arranged[2];
    if (::pipe(gate) != 0) return {};
    if (::pipe(arranged) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(gate[1]);
        ::close(arranged[0]);
        // Runs in the caller before the restart call, so the signals, descriptors and limits it
        // changes are exactly what `restart_after_exit` inherits.
        prepare();
        // On failure the caller exits with 1 without writing, and the parent's read then ends on
        // end-of-file.
        if (!process_facility::restart_after_exit(program, arguments, closing)) ::_exit(1);
        (void)::write(arranged[1], "r", 1);
        ::close(arranged[1]);
        // A read also returns at end-of-file, so the caller ends either when the test closes
        // `release` or when the test process goes away.
        char byte;
        (void)::read(gate[0], &byte, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    ::close(arranged[1]);
    char byte;
    // Only EINTR is retried; one byte or end-of-file from a failed caller both end the wait.
    while (::read(arranged[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(arranged[0]);
    return {pid, gate[1]};
}

TEST(RestartAfterExit, TheNextProgramStartsOnlyOnceTheCallerHasEnded) {
    const morwick::testing::TempFolder temp("restart-test");
    const fs::path& dir = temp.path();
    const fs::path marker = dir / "marker";
    const fs::path script = dir / "next.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << morwick::testing::shell_word(marker.string()) << "\n";
    fs::permissions(script, fs::perms(0755));

    // `"$@"` leaves out argument 0 and echo joins the rest with spaces, so "--a b c" shows that "b
    // c" arrived as one argument.
    const Caller caller = start_caller([] {}, script.string(), {script.string(), "--a", "b c"});
    ASSERT_GT(caller.pid, 0);
    // The caller is still alive for 300 ms; no marker during that time shows the program waits for
    // the exit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker)) << "started while the caller still ran";
    ::close(caller.release);
    int status = 0;
    ::waitpid(caller.pid, &status, 0);
    // The caller exits with 0 only when `restart_after_exit` succeeded.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Waits up to 100 × 50 ms = 5 s; the extra 50 ms lets echo finish, because the redirection
    // creates the file before the write.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "--a b c");
}

// A restarted program's standard output and error point where the caller's did.
TEST(RestartAfterExit, TheNextProgramKeepsTheStandardStreamsEvenWhenOneWasClosed) {
    struct Case {
        const char* name;
        std::vector<int> closed;  // of the caller, after pointing 1 and 2 at files
        // False where the caller's fd 1 was closed: the next program then has no fd 1 at all, and
        // its link reads as an empty path.
        bool output_kept;
    };
    const Case cases[] = {
        {"stdin closed", {0}, true},
        {"stdout closed", {1}, false},
        {"stdin and stdout closed", {0, 1}, false},
    };
    for (const auto& c : cases) {
        const morwick::testing::TempFolder temp("restart-streams");
        const fs::path& dir = temp.path();
        const fs::path out = dir / "out", err = dir / "err", marker = dir / "marker", script = dir / "next.sh";
        // Tells its process id, then waits to be looked at.
        std::ofstream(script) << R"(#!/bin/sh
echo $$ > "$1.part" && mv "$1.part" "$1"
exec sleep 30
)";
        fs::permissions(script, fs::perms(0755));
        const auto prepare = [&] {
            for (const auto& [fd, file] : {std::pair{1, out}, std::pair{2, err}}) {
                // `O_CLOEXEC` applies only to the temporary descriptor; dup2 clears it on 1 and 2,
                // so only the standard numbers reach the restart.
                const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                ::dup2(opened, fd);
                ::close(opened);
            }
            // Closing comes after redirecting, so the listed numbers are free when the restart
            // call runs.
            for (const int fd : c.closed) ::close(fd);
        };
        const Caller caller = start_caller(prepare, script.string(), {script.string(), marker.string()});
        ASSERT_GT(caller.pid, 0) << c.name;
        ::close(caller.release);
        int status = 0;
        ::waitpid(caller.pid, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0) << c.name;
        // Waits up to 200 × 25 ms = 5 s; the script writes to a `.part` file and renames it, so a
        // marker that exists is whole.
        for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        pid_t next = 0;
        std::ifstream(marker) >> next;
        ASSERT_GT(next, 0) << c.name;
        // Looked at once it sleeps: while its loader runs, a closed stream's number may briefly hold a library.
        const auto asleep = [next] {
            // In a stat line the command name sits in parentheses and the state letter comes two
            // characters after the last ")"; 'S' means sleeping.
            std::ifstream stat("/proc/" + std::to_string(next) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            const auto close = text.rfind(')');
            return text.find("(sleep)") != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
        };
        for (int i = 0; i < 200 && !asleep(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Links resolved on both sides: the kernel names the real path, the temporary folder may lie under a link.
        const auto stream = [next](int fd) {
            std::error_code ec;
            // Error-code overloads: a missing descriptor gives an empty path, and
            // `weakly_canonical` keeps it empty, which matches the expected `fs::path()`.
            return fs::weakly_canonical(fs::read_symlink("/proc/" + std::to_string(next) + "/fd/" + std::to_string(fd), ec), ec);
        };
        const fs::path output = stream(1), error_output = stream(2);
        ::kill(next, SIGKILL);
        // With stdout closed, the expected value is the empty path.
        EXPECT_EQ(output, c.output_kept ? fs::weakly_canonical(out) : fs::path()) << c.name;
        EXPECT_EQ(error_output, fs::weakly_canonical(err)) << c.name;
    }
}

// One line of /proc/<pid>/status ("SigCgt", "PPid"), its value as the kernel writes it.
std::optional<std::string> status_field(pid_t pid, const std::string& name) {
    // A process that has ended gives an unreadable file and therefore nullopt.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(name + ":")) {
            // Skips the name and colon; `>>` then skips the tab and takes the first word.
            std::istringstream value(line.substr(name.size() + 1));
            std::string word;
            value >> word;
            return word;
        }
    return std::nullopt;
}

// Returns the first `/proc` entry whose PPid is `parent`, or 0 while there is none yet.
pid_t child_of(pid_t parent) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips non-numeric entries such as `self`.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (status_field(pid, "PPid") == std::to_string(parent)) return pid;
    }
    return 0;
}

// Descriptors of `pid` above the standard streams.
std::vector<int> descriptors_above_stdio(pid_t pid) {
    // `directory_iterator` does not list "." or "..", so every name parses as a descriptor number.
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        if (const int fd = std::stoi(entry.path().filename().string()); fd > 2) found.push_back(fd);
    return found;
}

// The caller catches or blocks SIGTERM; the waiting child must reset both, so that SIGTERM kills
// it before it runs `sh -c "exit 7"`.
TEST(RestartAfterExit, TheWaitingChildHoldsOnlyItsPipeAndEndsOnSigtermWhateverTheCallerCaughtOrBlocked) {
    struct Case {
        const char* name;
        bool caught;
        bool blocked;
    };
    // In the status masks signal n is bit n-1; SIGTERM 15 gives bit 14, 0x4000.
    constexpr unsigned long long sigterm_bit = 1ull << (SIGTERM - 1);
    // The waiting child is reparented to this process when its caller ends, so its end is seen here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Case c : {Case{"caught", true, false}, Case{"blocked", false, true}}) {
        const auto prepare = [c] {
            if (c.caught) {
                struct sigaction swallow{};
                swallow.sa_handler = [](int) {};
                ::sigaction(SIGTERM, &swallow, nullptr);
            }
            if (c.blocked) {
                sigset_t term;
                sigemptyset(&term);
                sigaddset(&term, SIGTERM);
                ::sigprocmask(SIG_BLOCK, &term, nullptr);
            }
        };
        // Exiting with 7 tells "started the program" apart from "killed by SIGTERM".
        const Caller caller = start_caller(prepare, "/bin/sh", {"sh", "-c", "exit 7"});
        ASSERT_GT(caller.pid, 0);
        pid_t waiting = 0;
        // Polls up to 2 s for the waiting child to show the caller as its parent.
        for (int i = 0; i < 200 && waiting == 0; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
            waiting = child_of(caller.pid);
        ASSERT_NE(waiting, 0) << c.name;
        // Handlers and mask as the kernel shows them, once the child has set them.
        bool reset = false;
        // Right after fork the child may still carry the caller's handler and mask, so the loop
        // polls until both read clear.
        for (int i = 0; i < 200 && !reset; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            const auto caught = status_field(waiting, "SigCgt");
            const auto blocked = status_field(waiting, "SigBlk");
            reset = caught && blocked && (std::stoull(*caught, nullptr, 16) & sigterm_bit) == 0 &&
                    std::stoull(*blocked, nullptr, 16) == 0;
        }
        EXPECT_TRUE(reset) << c.name << ": SigCgt " << status_field(waiting, "SigCgt").value_or("?") << ", SigBlk "
                           << status_field(waiting, "SigBlk").value_or("?");
        // Everything was blocked across the fork only: the caller has its own mask back once its call returned.
        const auto caller_blocked = status_field(caller.pid, "SigBlk");
        ASSERT_TRUE(caller_blocked) << c.name;
        // The caller's mask is only what `prepare` blocked: the SIGTERM bit in the blocked case, 0
        // in the caught case.
        EXPECT_EQ(std::stoull(*caller_blocked, nullptr, 16), c.blocked ? sigterm_bit : 0) << c.name;
        // The caller's gate is open there without close-on-exec; only the child's own pipe stays.
        EXPECT_EQ(descriptors_above_stdio(waiting).size(), 1u) << c.name;
        ::kill(waiting, SIGTERM);
        ::close(caller.release);
        int status = 0;
        ::waitpid(caller.pid, &status, 0);
        // The subreaper setting makes the waiting child this process's child once the caller is
        // reaped, which is what lets `waitpid` succeed here.
        ASSERT_EQ(::waitpid(waiting, &status, 0), waiting) << c.name;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << c.name << ": the program started anyway (exit " << WEXITSTATUS(status) << ")";
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A descriptor opened before a limit was lowered stays open above it; the waiting child closes
// it too, with close_range and on a kernel without it, even when its table is full.
TEST(RestartAfterExit, TheWaitingChildClosesDescriptorsAboveALoweredLimit) {
    using process_facility::InheritedClosing;
    struct Case {
        const char* label;
        int above;        // the descriptor opened before the limit was lowered
        rlimit lowered;   // {soft, hard}; 0 for the hard limit as it was
        bool full;        // every number below the limit taken, but the two the restart's pipe takes
    };
    // Read once; its hard maximum is the ceiling that `above` must stay under.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string no_room;
    // 200 lies above a soft limit of 64; 5000 lies above a hard limit of 1024, once with free room
    // and once with a full table.
    for (const Case c : {Case{"soft", 200, {64, 0}, false}, Case{"hard", 5000, {1024, 1024}, false},
                         Case{"hard_and_full", 5000, {1024, 1024}, true}}) {
        // For example, a hard maximum of 4096 cannot hold descriptor 5000, so that case is
        // recorded and skipped.
        if (limit.rlim_max <= static_cast<rlim_t>(c.above)) {
            no_room += std::string(" ") + c.label;
            continue;
        }
        // Each case runs with both ways of closing.
        for (const auto closing : {InheritedClosing::close_range_first, InheritedClosing::listed}) {
            const std::string label = std::string(c.label) + (closing == InheritedClosing::listed ? ", listed" : ", close_range");
            const auto prepare = [limit, c] {
                // Raises the soft limit to the hard one so that dup2 onto `above` is allowed.
                const rlimit raised{limit.rlim_max, limit.rlim_max};
                ::setrlimit(RLIMIT_NOFILE, &raised);
                ::dup2(STDIN_FILENO, c.above);
                // A zero hard value keeps the old hard limit: {64, 0} becomes soft 64 with the
                // hard limit as it was read.
                const rlimit lowered{c.lowered.rlim_cur, c.lowered.rlim_max ? c.lowered.rlim_max : limit.rlim_max};
                ::setrlimit(RLIMIT_NOFILE, &lowered);
                if (!c.full) return;
                int last = -1;
                // Takes numbers until dup fails at the limit; under 1024, `last` ends as 1023, and
                // 1023 and 1022 are freed for the restart's pipe.
                for (int fd; (fd = ::dup(c.above)) >= 0;) last = fd;
                ::close(last);
                ::close(last - 1);
            };
            const Caller caller = start_caller(prepare, "/bin/sh", {"sh", "-c", "exit 7"}, closing);
            ASSERT_GT(caller.pid, 0) << label;
            pid_t waiting = 0;
            for (int i = 0; i < 200 && waiting == 0; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
                waiting = child_of(caller.pid);
            ASSERT_NE(waiting, 0) << label;
            // Once the child has closed what it closes, only its own pipe stays.
            std::vector<int> held;
            // Polls until exactly one descriptor above 2 is left, and the next check requires that
            // it is not `above`.
            for (int i = 0; i < 200 && held.size() != 1; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
                held = descriptors_above_stdio(waiting);
            EXPECT_EQ(held.size(), 1u) << label;
            EXPECT_EQ(std::ranges::count(held, c.above), 0) << label;
            ::kill(waiting, SIGKILL);
            ::close(caller.release);
            int status = 0;
            ::waitpid(caller.pid, &status, 0);
            ::waitpid(waiting, &status, 0);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Skips only after the loop, so the cases that did run are still checked.
    if (!no_room.empty()) GTEST_SKIP() << "the hard limit leaves no room above the lowered one:" << no_room;
}

// Whatever the caller ignored or blocked (the web engine ignores SIGPIPE), the next program starts
// as from the user's shell.
TEST(RestartAfterExit, TheNextProgramStartsWithNoSignalIgnoredOrBlocked) {
    struct Case {
        const char* label;
        std::vector<int> ignored;
        std::vector<int> blocked;
    };
    const Case cases[] = {
        {"SIGPIPE ignored, as the web engine does", {SIGPIPE}, {}},
        {"SIGHUP ignored and SIGUSR1 blocked", {SIGHUP}, {SIGUSR1}},
    };
    for (const auto& c : cases) {
        const morwick::testing::TempFolder temp("restart-signals");
        const fs::path marker = temp / "marker";
        const fs::path script = temp / "next.awk";
        // The marker is expected to hold SigBlk then SigIgn in hex, as the `sscanf` below reads
        // it.
        morwick::testing::write_signal_recorder(script, marker);
        const auto prepare = [&c] {
            struct sigaction ignore{};
            ignore.sa_handler = SIG_IGN;
            // An ignored disposition survives exec, so the restart has to reset it itself.
            for (const int number : c.ignored) ::sigaction(number, &ignore, nullptr);
            sigset_t mask;
            sigemptyset(&mask);
            for (const int number : c.blocked) sigaddset(&mask, number);
            ::sigprocmask(SIG_BLOCK, &mask, nullptr);
        };
        const Caller caller = start_caller(prepare, script.string(), {script.string()});
        ASSERT_GT(caller.pid, 0) << c.label;
        ::close(caller.release);
        int status = 0;
        ::waitpid(caller.pid, &status, 0);
        for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(marker);
        const std::string lines((std::istreambuf_iterator<char>(in)), {});
        // Starts at all ones so that a parse which stops early cannot pass as zeros.
        unsigned long long blocked = ~0ULL, ignored = ~0ULL;
        ASSERT_EQ(std::sscanf(lines.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2) << c.label << ": " << lines;
        EXPECT_EQ(blocked, 0u) << c.label;
        EXPECT_EQ(ignored, 0u) << c.label;
    }
}

// When `/proc` can be read, the arguments are this test binary's own command line; with a proc
// path that does not exist, `own_arguments` returns what it was given.
TEST(OwnArguments, AreTheProcessCommandLineOrWhatMainReceived) {
    const std::vector<std::string> given = {"/opt/zentrova/morwick", "--flag", "b c"};
    const auto arguments = process_facility::own_arguments(given);
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments[0].find("process_tests"), std::string::npos);
    const morwick::testing::TempFolder temp("own-arguments");
    EXPECT_EQ(process_facility::own_arguments(given, (temp.path() / "no-proc").c_str()), given);
}

}  // namespace
