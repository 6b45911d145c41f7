#pragma once
// The back end's process-wide logging: one pipeline, one queue, one writer thread, day files.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "qz_kit/logging/level.hpp"

namespace qz_kit::logging {

namespace detail {
// The process-wide ceiling, read without a lock; off until the pipeline is installed.
inline constinit std::atomic<int> process_ceiling{kCeilingOff};
void emit_admitted(Level level, std::string_view category, std::string_view message);
}  // namespace detail

// From any thread; never waits for the disk. An event below the ceiling costs one comparison.
inline void emit(Level level, std::string_view category, std::string_view message) {
    if (static_cast<int>(level) < detail::process_ceiling.load(std::memory_order_relaxed)) return;
    detail::emit_admitted(level, category, message);
}

// The back end's own message with a level given as text ("ERROR", "WARN", anything else INFO).
// Until init_logging has been called it also prints the message on standard error.
void log_line(std::string_view level_text, std::string_view message);

// Once per process, on the main thread: remembers the folder, touches today's file, prunes old
// day files, starts the writer thread, installs the pipeline and the panic hook, and writes the
// start line "app start version=<version>". Later calls only create and touch their folder.
void init_logging(const std::filesystem::path& folder, std::string_view filter_text,
                  std::string_view version);

// LOG_DIR: the folder of the first init_logging call, exactly as given; unset before it.
std::optional<std::filesystem::path> log_dir();

// Waits, at most `bound`, until the writer has written every queued line. Runs on its own at a
// normal exit and in the panic hook; the shell may call it before ending the process itself.
void drain_logs(std::chrono::milliseconds bound = std::chrono::milliseconds(500));

}  // namespace qz_kit::logging
