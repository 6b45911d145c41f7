/*
 * Runs the context maker on a new pthread with a context_thread_stack-byte stack, then joins it at
 * once and hands back what it built. The Job lives on the caller's stack and is passed to the
 * thread by pointer. It stays valid for the thread's whole life because the caller joins before
 * returning.
 */
#include "shell/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

namespace morwick::shell {
namespace {

// Shared by caller and thread: the thread writes `result`, and the caller reads it only after
// pthread_join returns.
struct Job {
    const std::function<AppContext()>* make;
    std::optional<AppContext> result;
};

void* context_thread_main(void* arg) {
    auto* job = static_cast<Job*>(arg);
    pthread_setname_np(pthread_self(), "app-context");
    try {
        job->result.emplace((*job->make)());
    } catch (...) {
        // The result stays empty: the creation panicked.
    }
    return nullptr;
}

}  // namespace

Result<AppContext> create_context_on_thread(const std::function<AppContext()>& make_context) {
    // Turns a pthread error number into the message through strerror; the attribute setup and the
    // thread start both use it.
    const auto not_started = [](int err) {
        return error("unable to create thread with 8MiB stack: " + std::string(std::strerror(err)));
    };
    Job job{&make_context, std::nullopt};
    pthread_attr_t attr;
    if (int err = pthread_attr_init(&attr); err != 0) return not_started(err);
    // A failed setstacksize is kept in err, so the thread is not started but the attributes are
    // still destroyed.
    int err = pthread_attr_setstacksize(&attr, context_thread_stack);
    pthread_t thread{};
    if (err == 0) err = pthread_create(&thread, &attr, context_thread_main, &job);
    pthread_attr_destroy(&attr);
    if (err != 0) return not_started(err);
    // Blocks until the creation is over; only after this may job.result be read.
    pthread_join(thread, nullptr);
    if (!job.result) return error(context_panic_line);
    return std::move(*job.result);
}

}  // namespace morwick::shell
