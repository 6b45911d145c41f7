/*
 * Producers push under the mutex and wake the consumer only when it is waiting. The consumer swaps
 * out the whole deque at once and then reports each line it writes. unwritten_ counts a line from
 * its offer until mark_written, so both the capacity limit and the drain wait cover lines already
 * taken but not yet written.
 */
#include "qz_kit/logging/log_queue.hpp"

#include <thread>
#include <utility>

namespace qz_kit::logging {

bool LogQueue::push_locked(std::string& line, bool& pushed) {
    // The limit uses unwritten_ rather than lines_.size(), so a taken batch still counts against
    // capacity.
    pushed = !closed_ && unwritten_.load(std::memory_order_acquire) < capacity_;
    if (!pushed) return false;
    lines_.push_back(std::move(line));
    unwritten_.fetch_add(1, std::memory_order_acq_rel);
    // Only a waiting consumer costs a wake-up; a busy one finds the line on its next round.
    return consumer_waiting_;
}

bool LogQueue::offer(std::string line) {
    bool pushed = false, wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = push_locked(line, pushed);
    }
    if (wake) ready_.notify_one();
    return pushed;
}

bool LogQueue::offer_within(std::string line, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(mutex_, std::defer_lock);
    // Polls try_lock every millisecond instead of blocking, so a held lock costs roughly `bound`
    // at most.
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool pushed = false;
    const bool wake = push_locked(line, pushed);
    lock.unlock();
    if (wake) ready_.notify_one();
    return pushed;
}

bool LogQueue::take_all(std::deque<std::string>& batch) {
    std::unique_lock lock(mutex_);
    consumer_waiting_ = true;
    ready_.wait(lock, [&] { return !lines_.empty() || closed_; });
    consumer_waiting_ = false;
    // Hands over every queued line in order. Any lines already in `batch` would move into the
    // queue, so it should be empty on entry.
    batch.swap(lines_);
    return !batch.empty();
}

void LogQueue::mark_written(std::size_t count) {
    // fetch_sub returns the old value, so only the call that brings the count to zero notifies.
    if (unwritten_.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    // The last waiting line is written: wake whoever waits for the drain.
    { std::lock_guard lock(mutex_); }
    written_.notify_all();
}

void LogQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

bool LogQueue::wait_written(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return written_.wait_for(lock, bound, [&] { return unwritten_.load(std::memory_order_acquire) == 0; });
}

}  // namespace qz_kit::logging
