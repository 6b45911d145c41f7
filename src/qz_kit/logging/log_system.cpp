/*
 * Sets up and runs one logging pipeline. init records the folder once, creates and touches today's
 * day file, prunes old files, opens the day-file writer and starts a writer thread that drains a
 * bounded queue, then installs the filter and a fixed zone offset and opens the shared ceiling.
 * Every emit path checks the atomic ceiling, then installed_, then the filter, and offers a
 * formatted line to the queue for the writer thread. installed_ is release-stored only after
 * filter_, offset_, queue_ and panic_admitted_ are set, so a reader that acquires it as true may
 * use them without locks. The signal path bypasses the queue: it polls until the queue empties,
 * then writes one assembled line to the published descriptor and to standard error.
 */
#include "qz_kit/logging/log_system.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include <time.h>

#include "qz_kit/logging/day_files.hpp"
#include "qz_kit/logging/line_format.hpp"

namespace qz_kit::logging {

namespace {

// Compared exactly: "error" or "Warn" are INFO.
Level level_of_text(std::string_view text) {
    if (text == "ERROR") return Level::Error;
    if (text == "WARN") return Level::Warn;
    return Level::Info;
}

}  // namespace

LogSystem::LogSystem(LogSystemOptions options, std::atomic<int>& ceiling)
    : options_(std::move(options)), ceiling_(ceiling) {
    // Missing callbacks get defaults that write to descriptor 2, so report and log_line call
    // stderr_out and sink without null checks.
    if (!options_.stderr_out) options_.stderr_out = [](std::string_view text) { write_whole(2, text); };
    if (!options_.sink) options_.sink = write_whole;
}

LogSystem::~LogSystem() {
    // Setting the ceiling to off first turns away later events at the first comparison in emit and
    // the panic paths while the writer is being stopped.
    ceiling_.store(kCeilingOff, std::memory_order_relaxed);
    // The thread exists only if init got as far as opening the writer and starting it; closing the
    // queue lets the writer finish the queued lines and return, so join does not block for ever.
    if (writer_thread_.joinable()) {
        queue_->close();
        writer_thread_.join();
    }
}

void LogSystem::report(std::string_view text) const {
    std::string line(text);
    line += '\n';
    options_.stderr_out(line);
}

void LogSystem::init(const std::filesystem::path& folder, std::string_view filter_text, std::string_view version,
                     const std::function<void()>& before_start_line) {
    // Only the first call sets log_dir_, whoever makes it; log_dir_set_ is release-stored after
    // the path is written, so log_dir() and log_line read it only once it is complete.
    std::call_once(log_dir_once_, [&] {
        log_dir_ = folder;
        log_dir_set_.store(true, std::memory_order_release);
    });

    std::error_code ec;
    // Every call, first or later, creates its folder; the error code is not checked, and touching
    // the file below runs regardless.
    std::filesystem::create_directories(folder, ec);

    const TimePoint now = options_.clock.now();
    touch_today_log(folder, kFilePrefix, now, offset_or_utc(options_.clock, now));

    // Everything after this runs at most once per system: a second init returns here even if the
    // first one stopped before installing the pipeline.
    if (init_passed_.exchange(true)) return;

    prune_old_logs(folder, options_.clock.now());

    // Without a day file the program runs on without file logging.
    writer_ = DayFileWriter::open(folder, std::string(kFilePrefix), options_.clock.now);
    if (!writer_) return;
    // Publishing the descriptor lets the signal path write to whichever file the writer currently
    // holds.
    writer_->publish_fd_to(&day_file_fd_);

    queue_ = std::make_unique<LogQueue>(options_.queue_capacity);
    try {
        // The thread gets report as its channel to standard error and options_.sink for the writes
        // to the day file.
        writer_thread_ = std::thread([this] {
            run_log_writer(*queue_, *writer_, [this](std::string_view text) { report(text); }, options_.sink);
        });
    } catch (const std::system_error&) {
        return;  // no writer thread: no pipeline either, as with a day file that cannot be opened
    }

    // Fixed for the rest of the process: timestamps do not follow later zone changes.
    offset_ = offset_or_utc(options_.clock, options_.clock.now());
    // Bad directives are reported on standard error and left out of the filter.
    filter_ = LogFilter::parse(filter_text, [this](std::string_view text) { report(text); });
    // Precomputed so that write_panic_from_signal reads one bool instead of calling into the
    // filter from a signal handler.
    panic_admitted_ = filter_->admits(Level::Error, kLoggingCategory);
    // Stored after every pipeline field above and before the ceiling opens, so any thread that
    // passes the ceiling and reads installed_ as true finds filter_, offset_ and queue_ ready.
    installed_.store(true, std::memory_order_release);
    ceiling_.store(filter_->ceiling(), std::memory_order_release);

    // Runs before the start line, so whatever it installs is in place when the first line is
    // queued.
    if (before_start_line) before_start_line();

    std::string start = "app start version=";
    start += version;
    // The start line goes through emit, so the filter decides whether it reaches the file;
    // log_dir_set_ is already true, so it is not also printed on standard error.
    log_line("INFO", start);
}

std::string LogSystem::format(Level level, std::string_view category, std::string_view message) const {
    // offset_ is the one fixed at init, so all file lines use the same zone even if the local zone
    // changes later.
    return format_line(options_.clock.now(), offset_, level, category, message);
}

void LogSystem::emit(Level level, std::string_view category, std::string_view message) {
    // A smaller level number is less severe: with the ceiling at Info, Debug and Trace stop here.
    if (static_cast<int>(level) < ceiling_.load(std::memory_order_relaxed)) return;
    emit_admitted(level, category, message);
}

void LogSystem::emit_admitted(Level level, std::string_view category, std::string_view message) {
    if (!installed_.load(std::memory_order_acquire)) return;
    // The ceiling only bounds the least severe level admitted anywhere; the filter still decides
    // per category, so an Info line for a category that matches no directive is dropped here.
    if (!filter_->admits(level, category)) return;
    queue_->offer(format(level, category, message));  // a full queue drops the line
}

void LogSystem::emit_panic(std::string_view message, std::chrono::milliseconds bound) {
    // The same three checks as emit and emit_admitted, but offer_within waits at most `bound` for
    // the queue instead of blocking.
    if (static_cast<int>(Level::Error) < ceiling_.load(std::memory_order_relaxed)) return;
    if (!installed_.load(std::memory_order_acquire)) return;
    if (!filter_->admits(Level::Error, kLoggingCategory)) return;
    queue_->offer_within(format(Level::Error, kLoggingCategory, message), bound);
}

void LogSystem::write_panic_from_signal(std::string_view message, std::chrono::milliseconds drain_bound) {
    // Touches only atomics and the precomputed panic_admitted_, never the filter or a lock.
    if (static_cast<int>(Level::Error) < ceiling_.load(std::memory_order_relaxed)) return;
    if (!installed_.load(std::memory_order_acquire) || !panic_admitted_) return;
    // Lines logged before the fault reach the file first when the writer empties the queue in
    // time; after `drain_bound` the line is written anyway.
    drain_polling(drain_bound);

    // One line, one write, so it never interleaves with the writer's lines.
    char line[4096];
    std::size_t used = 0;
    const auto put = [&](std::string_view part) {
        // At most sizeof line - 1 bytes are filled so the final line feed always fits; with 4090
        // bytes already used, only 5 more are copied and the rest of the part is cut.
        const std::size_t n = std::min(part.size(), sizeof line - 1 - used);
        for (std::size_t i = 0; i < n; ++i) line[used + i] = part[i];
        used += n;
    };
    char stamp[kTimestampLength];
    // When the timestamp cannot be formatted, the line carries "<unknown time>" in its place.
    if (format_timestamp_into(stamp, options_.clock.now(), offset_)) put(std::string_view(stamp, sizeof stamp));
    else put("<unknown time>");
    put(" ");
    put(padded_level(Level::Error));
    put(" ");
    put(kLoggingCategory);
    put(": ");
    put(message);
    line[used++] = '\n';  // room was kept for it

    // -1 means the writer has published no file, and the line then goes to standard error only.
    const int fd = day_file_fd_.load(std::memory_order_acquire);
    if (fd >= 0) options_.sink(fd, std::string_view(line, used));
    write_whole(2, std::string_view(line, used));
}

void LogSystem::log_line(std::string_view level_text, std::string_view message) {
    // Until the first init records a folder, the message is also printed on standard error with
    // its level text as given, at the zone offset of this moment.
    if (!log_dir_set_.load(std::memory_order_acquire)) {
        const TimePoint now = options_.clock.now();
        options_.stderr_out(stderr_line(now, offset_or_utc(options_.clock, now), level_text, message));
    }
    // Before the pipeline is installed, emit_admitted drops the line at its installed_ check.
    emit(level_of_text(level_text), kLoggingCategory, message);
}

std::optional<std::filesystem::path> LogSystem::log_dir() const {
    if (!log_dir_set_.load(std::memory_order_acquire)) return std::nullopt;
    return log_dir_;
}

bool LogSystem::drain(std::chrono::milliseconds bound) {
    // With no pipeline there is nothing to wait for, so it reports success.
    if (!installed_.load(std::memory_order_acquire)) return true;
    return queue_->wait_written(bound);
}

bool LogSystem::drain_polling(std::chrono::milliseconds bound) {
    if (!installed_.load(std::memory_order_acquire)) return true;
    // One millisecond per step, so bound.count() is also the number of sleeps: a 500 ms bound
    // sleeps at most 500 times and then returns false if lines are still unwritten.
    const timespec step{0, 1'000'000};
    for (auto left = bound.count(); queue_->unwritten() != 0; --left) {
        if (left <= 0) return false;
        nanosleep(&step, nullptr);
    }
    return true;
}

}  // namespace qz_kit::logging
