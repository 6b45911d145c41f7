#pragma once
// One logging set-up: LOG_DIR, the once-guard, the pipeline (filter, offset, queue), the writer
// thread and log_line. The process has one (logging.hpp); tests make their own with a fixed clock.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "qz_kit/logging/day_file_writer.hpp"
#include "qz_kit/logging/level.hpp"
#include "qz_kit/logging/log_clock.hpp"
#include "qz_kit/logging/log_filter.hpp"
#include "qz_kit/logging/log_queue.hpp"

namespace qz_kit::logging {

struct LogSystemOptions {
    LogClock clock = LogClock::system();
    // Standard error; one call per line, the text ends in a line feed.
    std::function<void(std::string_view)> stderr_out;
    std::size_t queue_capacity = LogQueue::kCapacity;
    LineSink sink = write_whole;
};

class LogSystem {
public:
    // `ceiling` is the process-wide value the fast path reads; the system owns what it holds.
    LogSystem(LogSystemOptions options, std::atomic<int>& ceiling);
    // Stops and joins the writer after it has written what is queued (the process's own
    // system is never destroyed).
    ~LogSystem();
    LogSystem(const LogSystem&) = delete;
    LogSystem& operator=(const LogSystem&) = delete;

    // `before_start_line` runs once the pipeline is installed, just before the start line.
    void init(const std::filesystem::path& folder, std::string_view filter_text, std::string_view version,
              const std::function<void()>& before_start_line = {});

    void emit(Level level, std::string_view category, std::string_view message);
    // After the ceiling check: filter, format and offer.
    void emit_admitted(Level level, std::string_view category, std::string_view message);
    // For a panicking thread: gives up on a queue lock not free within `bound`.
    void emit_panic(std::string_view message, std::chrono::milliseconds bound);
    // For a signal handler: no allocation, no lock. Lets the writer finish the queued lines for
    // at most `drain_bound` (polling), then writes the ERROR line itself, whole, to the day file
    // and to standard error.
    void write_panic_from_signal(std::string_view message, std::chrono::milliseconds drain_bound);

    void log_line(std::string_view level_text, std::string_view message);

    std::optional<std::filesystem::path> log_dir() const;
    bool writer_running() const { return installed_.load(std::memory_order_acquire); }

    bool drain(std::chrono::milliseconds bound);
    // Without locks or condition variables: polls, for signal handlers.
    bool drain_polling(std::chrono::milliseconds bound);

private:
    std::string format(Level level, std::string_view category, std::string_view message) const;
    void report(std::string_view text) const;

    LogSystemOptions options_;
    std::atomic<int>& ceiling_;

    std::once_flag log_dir_once_;
    std::optional<std::filesystem::path> log_dir_;
    std::atomic<bool> log_dir_set_{false};
    std::atomic<bool> init_passed_{false};  // LOGGING_INIT

    // The pipeline, fixed once installed_ is true.
    std::optional<LogFilter> filter_;
    std::chrono::seconds offset_{0};
    std::unique_ptr<LogQueue> queue_;
    std::optional<DayFileWriter> writer_;
    std::thread writer_thread_;
    std::atomic<bool> installed_{false};
    bool panic_admitted_ = false;     // fixed before installed_ turns true
    std::atomic<int> day_file_fd_{-1};  // the writer's current file
};

}  // namespace qz_kit::logging
