#pragma once
// Bounded, lossy queue of formatted lines: many producers, one consumer. A producer never waits
// for the consumer; a line offered while the queue is full is dropped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace qz_kit::logging {

class LogQueue {
public:
    static constexpr std::size_t kCapacity = 128'000;

    explicit LogQueue(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    // False when the line was dropped: `capacity` lines are waiting (queued or taken and not
    // yet written), or the queue is closed.
    bool offer(std::string line);
    // The same, but gives up when the lock is not free within `bound`; for a panicking thread,
    // which may have been interrupted while holding it.
    bool offer_within(std::string line, std::chrono::milliseconds bound);

    // Consumer: waits for lines and moves every queued one into `batch`, in order; false once
    // the queue is closed and empty.
    bool take_all(std::deque<std::string>& batch);
    // Consumer: `count` taken lines have been written (or lost).
    void mark_written(std::size_t count = 1);

    // Wakes the consumer for good; later offers are dropped.
    void close();

    // Lines offered and not yet written. Lock-free, so a signal handler may poll it.
    std::size_t unwritten() const { return unwritten_.load(std::memory_order_acquire); }
    // Waits at most `bound` until unwritten() is 0; true when it got there.
    bool wait_written(std::chrono::milliseconds bound);

private:
    // Under the lock; true when the consumer must be woken.
    bool push_locked(std::string& line, bool& pushed);

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable written_;
    std::deque<std::string> lines_;
    bool closed_ = false;
    bool consumer_waiting_ = false;
    std::atomic<std::size_t> unwritten_{0};
};

}  // namespace qz_kit::logging
