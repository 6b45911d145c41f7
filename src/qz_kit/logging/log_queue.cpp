#include "qz_kit/logging/log_queue.hpp"

#include <thread>

namespace qz_kit::logging {

bool LogQueue::push_locked(std::string& line) {
    if (closed_ || lines_.size() >= capacity_) return false;
    lines_.push_back(std::move(line));
    unwritten_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool LogQueue::offer(std::string line) {
    bool pushed;
    {
        std::lock_guard lock(mutex_);
        pushed = push_locked(line);
    }
    if (pushed) ready_.notify_one();
    return pushed;
}

bool LogQueue::offer_within(std::string line, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(mutex_, std::defer_lock);
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool pushed = push_locked(line);
    lock.unlock();
    if (pushed) ready_.notify_one();
    return pushed;
}

std::optional<std::string> LogQueue::take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !lines_.empty() || closed_; });
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

std::optional<std::string> LogQueue::try_take() {
    std::lock_guard lock(mutex_);
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

void LogQueue::mark_written(std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        unwritten_.fetch_sub(count, std::memory_order_acq_rel);
    }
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
    return written_.wait_for(lock, bound, [&] { return unwritten_.load() == 0; });
}

}  // namespace qz_kit::logging
