// The process-wide logging in child processes: what reaches the day file when the process
// ends normally, on an uncaught exception and on a fatal signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "qz_kit/logging/logging.hpp"
#include "test_support.hpp"

namespace qz_kit::logging {
namespace {

using namespace testing;

constexpr std::string_view kAppFilter = "morwick_desktop_lib=info,frontend=info";

// Returns the first non-empty file in the folder: its name follows the real clock, and only one
// file is expected to have content.
std::string day_file_text(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const auto text = read_text(e.path());
        if (!text.empty()) return text;
    }
    return {};
}

TEST(ProcessLogging, LogLineBeforeSetUpPrintsOnStandardError) {
    ::testing::internal::CaptureStderr();
    log_line("ERROR", "x");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // "2025-01-31 12:34:56.789 [ERROR] x"
    ASSERT_EQ(err.size(), 34u) << err;
    // 34 = the 23-character timestamp plus " [ERROR] x\n" (11 characters). The death tests call
    // init_logging only in child processes, so logging is not set up in this one.
    EXPECT_EQ(err.substr(23), " [ERROR] x\n");
    EXPECT_FALSE(log_dir().has_value());
}

// 20000 lines are queued just before std::exit(0), and the last one must still reach the file.
TEST(ProcessLoggingDeathTest, NormalExitWritesWhatIsQueued) {
    TempFolder dir;
    EXPECT_EXIT(
        {
            init_logging(dir.path(), kAppFilter, "0.4.7");
            for (int i = 0; i < 20000; ++i) emit(Level::Info, kFrontendCategory, "line " + std::to_string(i));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const auto text = day_file_text(dir.path());
    EXPECT_NE(text.find(" INFO morwick_desktop_lib::logging: app start version=0.4.7\n"), std::string::npos);
    EXPECT_NE(text.find("frontend: line 19999\n"), std::string::npos);
}

struct PanicCase {
    const char* name;
    // Run in the child after init; each case ends the process in a different way.
    void (*panic)();
    const char* report_text;  // the second physical line of the panic line
};

class PanicHook : public ::testing::TestWithParam<PanicCase> {};

// 5000 lines are queued before the panic, and the last one must be in the file ahead of the panic
// line.
TEST_P(PanicHook, PanicLineReachesTheFile) {
    TempFolder dir;
    EXPECT_DEATH(
        {
            init_logging(dir.path(), kAppFilter, "1");
            // Lines queued before the panic are not lost either.
            for (int i = 0; i < 5000; ++i) emit(Level::Info, kFrontendCategory, "busy " + std::to_string(i));
            GetParam().panic();
        },
        "");
    const auto text = day_file_text(dir.path());
    EXPECT_NE(text.find("frontend: busy 4999\n"), std::string::npos);
    const std::string expected = std::string("ERROR morwick_desktop_lib::logging: panic: panicked at <unknown>:\n") +
                                 GetParam().report_text;
    EXPECT_NE(text.find(expected), std::string::npos) << text.substr(text.size() > 400 ? text.size() - 400 : 0);
    // The search restarts just past the first "panic:", and a second match would mean two panic
    // lines.
    EXPECT_EQ(text.find("panic:", text.find("panic:") + 1), std::string::npos) << "one panic, one line";
}

// Each test is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PanicHook,
    ::testing::Values(
        PanicCase{"UncaughtInThread",
                  [] { std::thread([] { throw std::runtime_error("boom"); }).join(); },
                  "uncaught exception of type std::runtime_error: boom\n"},
        PanicCase{"Terminate", [] { std::terminate(); }, "terminate called without an active exception\n"},
        PanicCase{"Segfault",
                  [] {
                      // A null pointer the compiler cannot see through.
                      auto* p = reinterpret_cast<volatile int*>(std::getenv("QZ_UNSET_VARIABLE"));
                      *p = 1;
                  },
                  "fatal signal SIGSEGV at address (nil)\n"},
        PanicCase{"RaisedSignal", [] { std::raise(SIGBUS); }, "fatal signal SIGBUS\n"},
        PanicCase{"Abort", [] { std::abort(); }, "fatal signal SIGABRT\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A crash must end the process promptly whatever broke, the heap included: the child signals
// the parent just before it crashes, and gets 2 s to be gone.
struct CrashCase {
    const char* name;
    void (*crash)();
    const char* report_text;
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashEnds : public ::testing::TestWithParam<CrashCase> {};

// Forks by hand instead of using a death test, so the parent can time the child and see how it
// ended.
TEST_P(CrashEnds, WithinTwoSecondsBySignalAndLeavesItsPanicLine) {
    TempFolder dir;
    // The child writes one byte once init_logging is done; the parent starts the 2 s clock only
    // after reading it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        init_logging(dir.path(), kAppFilter, "1");
        // Exit code 3 marks a failed write. _exit(0) below is reached only if crash returns, and
        // the WIFSIGNALED check then fails.
        if (write(ready[1], "x", 1) != 1) _exit(3);
        GetParam().crash();
        _exit(0);
    }
    // The parent closes its write end, so read returns 0 instead of blocking if the child dies
    // before writing.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Polls with WNOHANG every 10 ms until the child is reaped or 2 s have passed.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        // The child is killed and reaped before the test fails, so it does not outlive the test.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the crashed process still ran after 2 s";
    }
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    const auto text = day_file_text(dir.path());
    const std::string expected = std::string("ERROR morwick_desktop_lib::logging: panic: panicked at <unknown>:\n") +
                                 GetParam().report_text;
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashEnds,
    ::testing::Values(
        CrashCase{"HeapCorruption",
                  [] {
                      // Too large for the thread cache: the second free finds the chunk already
                      // free while it holds the arena's lock, and aborts.
                      void* volatile chunk = std::malloc(2000);
                      void* volatile guard = std::malloc(2000);
                      std::free(chunk);
                      // This second free of the same chunk is the fault: the panic line must still
                      // be written and the process must end by SIGABRT.
                      std::free(chunk);
                      std::free(guard);
                  },
                  "fatal signal SIGABRT\n"},
        CrashCase{"Segfault",
                  [] {
                      // getenv gives a null pointer as long as the variable is not set, and
                      // volatile keeps the store in place.
                      auto* p = reinterpret_cast<volatile int*>(std::getenv("QZ_UNSET_VARIABLE"));
                      *p = 1;
                  },
                  "fatal signal SIGSEGV at address (nil)\n"},
        CrashCase{"UncaughtException",
                  [] { std::thread([] { throw std::runtime_error("boom"); }).join(); },
                  "uncaught exception of type std::runtime_error: boom\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz_kit::logging
