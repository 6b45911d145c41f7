/*
 * Owns the process's single LogSystem and forwards the free functions of logging.hpp to it. The
 * system is built in static storage on first use, bound to the process-wide ceiling, and its
 * destructor never runs, so the writer thread is never joined. In its place, init_logging hands
 * init a callback that installs the panic hook and registers a bounded drain for both normal and
 * quick exit, just before the start line is written.
 */
#include "qz_kit/logging/logging.hpp"

#include <cstdlib>
#include <new>
#include <utility>

#include "qz_kit/logging/panic_hook.hpp"
#include "qz_kit/logging/process_logging.hpp"

namespace qz_kit::logging {

namespace {

// Constructed on first use and never destroyed.
template <typename T>
class NoDestructor {
public:
    // T is built in place inside storage_, and no destructor is declared that would destroy it.
    template <typename... Args>
    explicit NoDestructor(Args&&... args) { new (storage_) T(std::forward<Args>(args)...); }
    // std::launder is needed to reach the object created by placement new through a pointer into
    // the byte array.
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

// Waits up to two seconds for queued lines; its result is not checked.
void drain_at_exit() { detail::process_system().drain(std::chrono::milliseconds(2000)); }

}  // namespace

namespace detail {

LogSystem& process_system() {
    // A function-local static, constructed once and thread-safely on the first call from any entry
    // point.
    static NoDestructor<LogSystem> system(LogSystemOptions{}, process_ceiling);
    return system.get();
}

void emit_admitted(Level level, std::string_view category, std::string_view message) {
    process_system().emit_admitted(level, category, message);
}

}  // namespace detail

void log_line(std::string_view level_text, std::string_view message) {
    detail::process_system().log_line(level_text, message);
}

void init_logging(const std::filesystem::path& folder, std::string_view filter_text, std::string_view version) {
    detail::process_system().init(folder, filter_text, version, [] {
        install_panic_hook();
        // Lines still queued when the process ends are written first, within a bound.
        std::atexit(drain_at_exit);
        // Both exit paths get the drain, so std::quick_exit also flushes what is queued.
        std::at_quick_exit(drain_at_exit);
    });
}

std::optional<std::filesystem::path> log_dir() { return detail::process_system().log_dir(); }

void drain_logs(std::chrono::milliseconds bound) { detail::process_system().drain(bound); }

}  // namespace qz_kit::logging
