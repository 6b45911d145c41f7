// Producer-side cost of logging, as ratios against references measured in the same run:
// an event below the ceiling against a bare volatile store, and an admitted event (format and
// enqueue, the writer thread draining to a file) against writing the same line with write(2).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "qz_kit/logging/logging.hpp"
#include "qz_kit/logging/log_system.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using qz_kit::logging::Level;

template <typename F>
double ns_per_op(int n, F&& body) {
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) body(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

}  // namespace

int main() {
    constexpr int kCheap = 50'000'000;
    volatile int sink = 0;
    const double store = ns_per_op(kCheap, [&](int i) { sink = i; });
    // Nothing is set up in this process: the ceiling is off, every event is below it.
    const double below = ns_per_op(kCheap, [&](int i) {
        sink = i;
        qz_kit::logging::emit(Level::Debug, qz_kit::logging::kLoggingCategory, "not formatted");
    });

    const auto dir = std::filesystem::temp_directory_path() / ("qz-log-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string line = "2025-01-31 12:34:56.789  INFO frontend: a line of about the usual length\n";
    constexpr int kLines = 100'000;  // below the queue's capacity: nothing is dropped
    const int fd = ::open((dir / "direct").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const double direct = ns_per_op(kLines, [&](int) { [[maybe_unused]] auto n = ::write(fd, line.data(), line.size()); });
    ::close(fd);

    std::atomic<int> ceiling{qz_kit::logging::kCeilingOff};
    double admitted = 0;
    {
        qz_kit::logging::LogSystem system({}, ceiling);
        system.init(dir / "logs", "frontend=info", "bench");
        admitted = ns_per_op(kLines, [&](int) {
            system.emit(Level::Info, qz_kit::logging::kFrontendCategory, "a line of about the usual length");
        });
        system.drain(std::chrono::seconds(30));
    }
    std::filesystem::remove_all(dir);

    std::printf("event below the ceiling: %.2fx a volatile store (%.2f ns vs %.2f ns, net of the store)\n",
                (below - store) / store, below - store, store);
    std::printf("admitted event, producer side: %.2fx a direct write(2) of the line (%.0f ns vs %.0f ns)\n",
                admitted / direct, admitted, direct);
    return sink == -1;
}
