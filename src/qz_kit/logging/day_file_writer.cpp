#include "qz_kit/logging/day_file_writer.hpp"

#include <cerrno>
#include <cstring>
#include <deque>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qz_kit/logging/day_files.hpp"

namespace qz_kit::logging {

namespace {

TimePoint next_midnight_utc(TimePoint now) {
    return std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
}

// Append-only, created when missing; one retry after creating the folder.
UniqueFd open_day_file(const std::filesystem::path& folder, const std::filesystem::path& path, int& err) {
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        fd = ::open(path.c_str(), flags, 0644);
    }
    err = fd < 0 ? errno : 0;
    return UniqueFd(fd);
}

}  // namespace

bool write_whole(int fd, std::string_view line) {
    while (!line.empty()) {
        const ssize_t n = ::write(fd, line.data(), line.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        line.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<DayFileWriter> DayFileWriter::open(std::filesystem::path folder, std::string prefix,
                                                 std::function<TimePoint()> now, std::string* error) {
    DayFileWriter writer;
    const TimePoint at = now();
    writer.path_ = folder / day_file_name(prefix, std::chrono::floor<std::chrono::days>(at));
    int err = 0;
    writer.fd_ = open_day_file(folder, writer.path_, err);
    if (writer.fd_.get() < 0) {
        if (error) *error = std::strerror(err);
        return std::nullopt;
    }
    writer.folder_ = std::move(folder);
    writer.prefix_ = std::move(prefix);
    writer.now_ = std::move(now);
    writer.next_roll_ = next_midnight_utc(at);
    return writer;
}

bool DayFileWriter::file_deleted() const {
    struct stat st{};
    return ::fstat(fd_.get(), &st) == 0 && st.st_nlink == 0;
}

void DayFileWriter::roll(TimePoint now, const std::function<void(std::string_view)>& report) {
    next_roll_ = next_midnight_utc(now);
    reopen(now, report);
}

void DayFileWriter::reopen(TimePoint now, const std::function<void(std::string_view)>& report) {
    auto path = folder_ / day_file_name(prefix_, std::chrono::floor<std::chrono::days>(now));
    int err = 0;
    UniqueFd fd = open_day_file(folder_, path, err);
    if (fd.get() < 0) {
        if (report) report("cannot open log file " + path.string() + ": " + std::strerror(err));
        return;
    }
    // The new file takes the old one's number in one step: a crash handler that read the number
    // writes into one day file or the other, never into a file that took a freed number.
    if (::dup3(fd.get(), fd_.get(), O_CLOEXEC) < 0) {
        if (report) report("cannot switch to log file " + path.string() + ": " + std::strerror(errno));
        return;
    }
    path_ = std::move(path);
}

void DayFileWriter::publish_fd_to(std::atomic<int>* target) {
    // The number stays the same for the writer's life (see reopen).
    if (target) target->store(fd_.get(), std::memory_order_release);
}

bool DayFileWriter::write(std::string_view line, const std::function<void(std::string_view)>& report,
                          const LineSink& sink) {
    const TimePoint now = now_();
    if (now >= next_roll_) roll(now, report);
    // Someone deleted the day file (or the whole folder): what follows would be lost with it.
    else if (file_deleted()) reopen(now, report);
    return sink(fd_.get(), line);
}

void run_log_writer(LogQueue& queue, DayFileWriter& writer,
                    const std::function<void(std::string_view)>& report, const LineSink& sink) {
    std::deque<std::string> batch;
    while (queue.take_all(batch)) {
        for (const auto& line : batch) {
            // A failed write loses that line; the next one is tried all the same.
            writer.write(line, report, sink);
            queue.mark_written();
        }
        batch.clear();
        // Each line went straight to the file with write(2): there is no buffer to flush.
    }
}

}  // namespace qz_kit::logging
