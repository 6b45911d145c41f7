#pragma once
// The writer thread's open day file: named by the UTC date, rolled at midnight UTC.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/unique_fd.hpp"
#include "qz_kit/logging/log_clock.hpp"
#include "qz_kit/logging/log_queue.hpp"

namespace qz_kit::logging {

using morwick::UniqueFd;

// Writes one line whole to `fd`; false when the write failed.
using LineSink = std::function<bool(int fd, std::string_view line)>;
bool write_whole(int fd, std::string_view line);

class DayFileWriter {
public:
    // Opens today's (UTC) file for appending, creating the folder once when the first open
    // fails. Nothing when the file cannot be opened; the error text goes to `error`.
    static std::optional<DayFileWriter> open(std::filesystem::path folder, std::string prefix,
                                             std::function<TimePoint()> now, std::string* error = nullptr);

    // Rolls to the new UTC day's file first when midnight UTC has passed, and opens the file
    // again when it was deleted; a failed open is reported through `report` and writing goes
    // on into the open file.
    bool write(std::string_view line, const std::function<void(std::string_view)>& report,
               const LineSink& sink = write_whole);

    const std::filesystem::path& current_path() const { return path_; }

    // Stores in `target` the descriptor of the file being written, so a crash handler can write
    // its line there without locks. The number names the current day file after every roll.
    void publish_fd_to(std::atomic<int>* target);

private:
    DayFileWriter() = default;
    void roll(TimePoint now, const std::function<void(std::string_view)>& report);
    void reopen(TimePoint now, const std::function<void(std::string_view)>& report);
    bool file_deleted() const;

    std::filesystem::path folder_;
    std::string prefix_;
    std::function<TimePoint()> now_;
    std::filesystem::path path_;
    UniqueFd fd_;
    TimePoint next_roll_;
};

// The writer thread's loop: waits for a line, writes it and every line already queued, then
// waits again; returns once the queue is closed and empty.
void run_log_writer(LogQueue& queue, DayFileWriter& writer,
                    const std::function<void(std::string_view)>& report, const LineSink& sink = write_whole);

}  // namespace qz_kit::logging
