/*
 * Runs posted jobs one at a time, in posting order, on one background thread; off_the_main_thread
 * uses it so fs commands answer without blocking the caller, each reply passed back through
 * `to_main`.
 */
#include "serial_worker.hpp"

#include <utility>

namespace morwick::fs_facility {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Jobs not yet started are dropped and never respond; join waits only for the running one.
        jobs_.clear();
    }
    ready_.notify_one();
    thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void SerialWorker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Checked before a job is taken, so stopping wins over queued work.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so post never waits for a job.
        job();
    }
}

CommandHandler off_the_main_thread(CommandHandler inner, bool (*handles)(const std::string& command),
                                   std::shared_ptr<SerialWorker> worker, ToMainThread to_main) {
    return [inner = std::move(inner), handles, worker = std::move(worker), to_main = std::move(to_main)](
               const CommandCall& call, const Respond& respond) {
        if (!handles(call.name)) return false;
        worker->post([inner, to_main, respond, call] {
            const bool handled = inner(call, [&](CommandReply reply) {
                // Held by shared_ptr so the task given to to_main stays copyable, as std::function
                // needs, without copying the reply.
                auto shared = std::make_shared<CommandReply>(std::move(reply));
                to_main([respond, shared] { respond(std::move(*shared)); });
            });
            (void)handled;  // `handles` named it, so it answers
        });
        return true;
    };
}

}  // namespace morwick::fs_facility
