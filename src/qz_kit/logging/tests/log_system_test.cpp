/*
 * Tests LogSystem on a fake clock with captured standard error. Each test builds a Harness, calls
 * init on a temporary folder, then emits lines or calls log_line. It then calls drain with a time
 * bound, which waits for the writer thread, so the day files can be read afterwards. The cases
 * cover the zone offset taken at init, the midnight rollover, a deleted folder, the fallback to
 * standard error before init, a second init, a day file that cannot be opened, and a bounded queue
 * that drops lines. The LogQueue test checks that lines taken but not yet written still count
 * against the capacity.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qz_kit/logging/day_files.hpp"
#include "qz_kit/logging/log_system.hpp"
#include "test_support.hpp"

namespace qz_kit::logging {
namespace {

using namespace testing;

// The filter passed to every init; after init the ceiling holds Info, so the Debug line in the
// log_line test is not written.
constexpr std::string_view kAppFilter = "morwick_desktop_lib=info,frontend=info";
// Upper bound for drain, which returns false when the writer has not caught up in time (the
// full-queue test relies on this with 10 ms).
constexpr auto kBound = std::chrono::seconds(10);

// A LogSystem on a fake clock whose standard-error output is captured.
struct Harness {
    FakeTime time;
    // An atomic cannot be copied, so LogSystem works on this very object; it starts at kCeilingOff
    // and init stores the level ceiling into it.
    std::atomic<int> ceiling{kCeilingOff};
    // err is appended by the stderr_out callback and read by stderr_text; the mutex serialises the
    // two.
    std::mutex err_mutex;
    std::string err;
    std::unique_ptr<LogSystem> system;

    // Capacity and sink default to the production values; the full-queue test passes a small
    // capacity and a sink that blocks.
    explicit Harness(TimePoint start, std::size_t capacity = LogQueue::kCapacity, LineSink sink = write_whole) {
        time.set(start);
        LogSystemOptions options;
        options.clock = time.clock();
        // The callback captures this; system is declared last, so it is destroyed before err and
        // err_mutex.
        options.stderr_out = [this](std::string_view text) {
            std::lock_guard lock(err_mutex);
            err += text;
        };
        options.queue_capacity = capacity;
        options.sink = std::move(sink);
        system = std::make_unique<LogSystem>(std::move(options), ceiling);
    }
    std::string stderr_text() {
        std::lock_guard lock(err_mutex);
        return err;
    }
};

TEST(LogSystem, StartLineLandsInTheUtcDayFile) {
    TempFolder dir;
    const auto folder = dir.path() / "com.morwick.app" / "logs";
    Harness h(utc(2025, 1, 31, 12, 34, 56, 789));
    h.system->init(folder, kAppFilter, "0.4.7");
    ASSERT_TRUE(h.system->drain(kBound));
    // Timestamps have millisecond precision and the level is right-aligned in five columns ("
    // INFO", "ERROR").
    EXPECT_EQ(read_text(folder / "zentrova.log.2025-01-31"),
              "2025-01-31 12:34:56.789  INFO morwick_desktop_lib::logging: app start version=0.4.7\n");
    EXPECT_EQ(h.system->log_dir(), folder);
    EXPECT_EQ(h.stderr_text(), "") << "after set-up log_line prints nothing";
    EXPECT_EQ(h.ceiling.load(), static_cast<int>(Level::Info));
}

// Start 19:00 UTC with offset +8 h gives local 03:00 on Feb 1, yet the file is named for the UTC
// day 2025-01-31. Setting the offset to 0 after init leaves the timestamps at +8 h.
TEST(LogSystem, LocalZoneNamesTheTouchedFileAndTheTimestampsOnly) {
    TempFolder dir;
    Harness h(utc(2025, 1, 31, 19));
    h.time.offset_s = 8 * 3600;
    h.system->init(dir.path(), kAppFilter, "1.0.0");
    // The zone changes while the program runs: timestamps keep the offset of the start.
    h.time.offset_s = 0;
    h.system->emit(Level::Info, kFrontendCategory, "later");
    ASSERT_TRUE(h.system->drain(kBound));
    // read_text gives "" for a missing file too, so this passes whether the Feb 1 file is absent
    // or empty.
    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-02-01"), "");
    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-01-31"),
              "2025-02-01 03:00:00.000  INFO morwick_desktop_lib::logging: app start version=1.0.0\n"
              "2025-02-01 03:00:00.000  INFO frontend: later\n");
}

TEST(LogSystem, UnknownZoneMeansUtc) {
    TempFolder dir;
    Harness h(utc(2025, 1, 31, 23, 30));
    h.time.offset_known = false;
    h.system->init(dir.path(), kAppFilter, "1");
    ASSERT_TRUE(h.system->drain(kBound));
    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-01-31").substr(0, 16), "2025-01-31 23:30");
}

TEST(LogSystem, RollsAtMidnightUtcWithoutPruning) {
    TempFolder dir;
    // The file is 14 days older than the start, so the prune at init keeps it.
    const auto old = dir.path() / "zentrova.log.2025-01-17";  // 14 days before the start: stays
    std::ofstream(old) << "";
    // Starts 1 ms before midnight UTC: the start line and the Warn line go to the Jan 31 file, and
    // the next line goes to the Feb 1 file.
    Harness h(utc(2025, 1, 31, 23, 59, 59, 999));
    h.system->init(dir.path(), kAppFilter, "1");
    h.system->emit(Level::Warn, kFocusCategory, "before midnight");
    ASSERT_TRUE(h.system->drain(kBound));
    h.time.set(utc(2025, 2, 1));
    h.system->emit(Level::Error, kLoggingCategory, "after midnight");
    ASSERT_TRUE(h.system->drain(kBound));
    h.time.set(utc(2025, 2, 1, 23, 59, 59));
    h.system->emit(Level::Info, kFrontendCategory, "same day");
    ASSERT_TRUE(h.system->drain(kBound));

    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-01-31"),
              "2025-01-31 23:59:59.999  INFO morwick_desktop_lib::logging: app start version=1\n"
              "2025-01-31 23:59:59.999  WARN morwick_desktop_lib::focus: before midnight\n");
    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-02-01"),
              "2025-02-01 00:00:00.000 ERROR morwick_desktop_lib::logging: after midnight\n"
              "2025-02-01 23:59:59.000  INFO frontend: same day\n");
    EXPECT_TRUE(std::filesystem::exists(old)) << "15 days old now, but pruning runs once, at set-up";
}

TEST(LogSystem, DeletedFolderIsCreatedAgainForTheNextLine) {
    TempFolder dir;
    const auto folder = dir.path() / "logs";
    Harness h(utc(2025, 1, 31, 10));
    h.system->init(folder, kAppFilter, "1");
    ASSERT_TRUE(h.system->drain(kBound));
    // The folder is deleted after the start line is on disk, so the recreated day file holds only
    // the new line.
    std::filesystem::remove_all(folder);
    h.system->emit(Level::Info, kFrontendCategory, "after the delete");
    ASSERT_TRUE(h.system->drain(kBound));
    EXPECT_EQ(read_text(folder / "zentrova.log.2025-01-31"), "2025-01-31 10:00:00.000  INFO frontend: after the delete\n");
}

// Before init, log_line prints "timestamp [LEVEL] text" to standard error with the level string as
// given, and the offset is read on each call (3600 s moves 12:34 to 13:34).
TEST(LogSystem, LogLineBeforeSetUpGoesToStandardErrorOnly) {
    TempFolder dir;
    Harness h(utc(2025, 1, 31, 12, 34, 56, 789));
    h.system->log_line("ERROR", "x");
    h.time.offset_s = 3600;  // looked up on every call
    h.system->log_line("warn", "a\nb");
    EXPECT_EQ(h.stderr_text(), "2025-01-31 12:34:56.789 [ERROR] x\n2025-01-31 13:34:56.789 [warn] a\nb\n");
    EXPECT_FALSE(h.system->log_dir().has_value());

    // After init, log_line goes to the file. "ERROR" and "WARN" keep their levels, but lower-case
    // "warn" is written as INFO. Standard error stays unchanged.
    h.system->init(dir.path(), kAppFilter, "1");
    h.system->log_line("ERROR", "x");
    h.system->log_line("warn", "y");
    h.system->log_line("WARN", "z");
    h.system->emit(Level::Debug, kLoggingCategory, "not written");
    ASSERT_TRUE(h.system->drain(kBound));
    EXPECT_EQ(h.stderr_text(), "2025-01-31 12:34:56.789 [ERROR] x\n2025-01-31 13:34:56.789 [warn] a\nb\n");
    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-01-31"),
              "2025-01-31 13:34:56.789  INFO morwick_desktop_lib::logging: app start version=1\n"
              "2025-01-31 13:34:56.789 ERROR morwick_desktop_lib::logging: x\n"
              "2025-01-31 13:34:56.789  INFO morwick_desktop_lib::logging: y\n"
              "2025-01-31 13:34:56.789  WARN morwick_desktop_lib::logging: z\n");
}

// The second init changes nothing: log_dir, the filter (frontend=error would drop "still info")
// and the version all stay as the first init set them.
TEST(LogSystem, SecondInitOnlyTouchesItsFolder) {
    TempFolder dir;
    Harness h(utc(2025, 1, 31, 10));
    h.system->init(dir.path() / "first", kAppFilter, "1");
    h.system->init(dir.path() / "second" / "deep", "frontend=error", "2");
    h.system->emit(Level::Info, kFrontendCategory, "still info");
    ASSERT_TRUE(h.system->drain(kBound));
    EXPECT_EQ(h.system->log_dir(), dir.path() / "first");
    EXPECT_EQ(read_text(dir.path() / "second" / "deep" / "zentrova.log.2025-01-31"), "");
    const auto first = read_text(dir.path() / "first" / "zentrova.log.2025-01-31");
    EXPECT_NE(first.find("app start version=1\n"), std::string::npos);
    EXPECT_NE(first.find("frontend: still info\n"), std::string::npos);
    EXPECT_EQ(first.find("version=2"), std::string::npos);
}

// init still records log_dir, but the writer does not run, and a later log_line goes nowhere, not
// even to standard error.
TEST(LogSystem, DayFileThatCannotBeOpenedMeansNoPipeline) {
    TempFolder dir;
    // A folder where the day file should be: opening it for writing fails even for root.
    std::filesystem::create_directories(dir.path() / "zentrova.log.2025-01-31");
    Harness h(utc(2025, 1, 31, 10));
    h.system->init(dir.path(), kAppFilter, "1");
    h.system->log_line("ERROR", "lost");
    EXPECT_EQ(h.system->log_dir(), dir.path());
    EXPECT_FALSE(h.system->writer_running());
    EXPECT_EQ(h.stderr_text(), "") << "init_logging was called: nothing goes to standard error";
}

TEST(LogSystem, FullQueueDropsNewLinesAndNeverBlocksTheProducer) {
    TempFolder dir;
    // The disk hangs on the first line until the test lets it go.
    std::mutex gate_mutex;
    std::condition_variable gate_cv;
    bool open_gate = false, first_seen = false;
    // Signals that the writer has reached the sink, then blocks until open_gate is set, all under
    // gate_mutex.
    LineSink slow_disk = [&](int fd, std::string_view line) {
        {
            std::unique_lock lock(gate_mutex);
            first_seen = true;
            gate_cv.notify_all();
            gate_cv.wait(lock, [&] { return open_gate; });
        }
        return write_whole(fd, line);
    };
    constexpr std::size_t kCapacity = 1000;
    Harness h(utc(2025, 1, 31, 10), kCapacity, slow_disk);
    h.system->init(dir.path(), kAppFilter, "1");  // the start line is what the writer hangs on
    {
        std::unique_lock lock(gate_mutex);
        // Producers start only once the writer holds the start line, so the queue is known to hold
        // exactly that one line.
        gate_cv.wait(lock, [&] { return first_seen; });
    }
    // Producers on several threads while the writer is stuck: they all return.
    std::vector<std::thread> producers;
    // 4 threads offer 1000 lines each, 4000 in all, against room for 1000.
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i)
                h.system->emit(Level::Info, kFrontendCategory, "t" + std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& p : producers) p.join();
    EXPECT_EQ(h.system->drain(std::chrono::milliseconds(10)), false) << "the writer is still stuck";
    {
        std::lock_guard lock(gate_mutex);
        open_gate = true;
    }
    // Notified after the lock is released; the predicate in the sink checks open_gate under the
    // lock.
    gate_cv.notify_all();
    ASSERT_TRUE(h.system->drain(kBound));

    const auto text = read_text(dir.path() / "zentrova.log.2025-01-31");
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // 1000 = the start line plus 999 emitted lines, because the line held in the sink still takes
    // a slot.
    EXPECT_EQ(lines, kCapacity) << "the start line being written still counts as waiting";
    // Per thread the kept lines are the first ones offered, in order.
    for (int t = 0; t < 4; ++t) {
        std::size_t pos = 0;
        int last = -1;
        const std::string tag = "frontend: t" + std::to_string(t) + " ";
        // Each thread's numbers must run 0, 1, 2 and so on without gaps, so only later offers were
        // dropped.
        while ((pos = text.find(tag, pos)) != std::string::npos) {
            pos += tag.size();
            const int i = std::stoi(text.substr(pos));
            EXPECT_EQ(i, last + 1);
            last = i;
        }
    }
}

// take_all moves the lines out, but they still count until they are written. After all 128000 are
// taken, a single mark_written leaves room for exactly one more line.
TEST(LogQueue, HoldsAtMostItsCapacityOfUnwrittenLines) {
    EXPECT_EQ(LogQueue::kCapacity, 128'000u);
    LogQueue q;
    for (std::size_t i = 0; i < LogQueue::kCapacity; ++i) ASSERT_TRUE(q.offer("l\n"));
    EXPECT_FALSE(q.offer("dropped\n"));
    std::deque<std::string> batch;
    ASSERT_TRUE(q.take_all(batch));
    EXPECT_EQ(batch.size(), LogQueue::kCapacity);
    EXPECT_FALSE(q.offer("taken but not written: still full\n"));
    q.mark_written();
    EXPECT_TRUE(q.offer("room again\n"));
    EXPECT_FALSE(q.offer("full again\n"));
}

}  // namespace
}  // namespace qz_kit::logging
