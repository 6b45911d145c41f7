#include "commands/child_reaper.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace morwick::commands {

namespace {

// How often the reaping thread looks at the children that still run.
constexpr auto kPollInterval = std::chrono::milliseconds(250);

class Reaper {
public:
    void adopt(pid_t pid) {
        {
            std::lock_guard lock(mutex_);
            children_.push_back(pid);
            sweep_locked();
            if (!started_ && !children_.empty()) start_locked();
        }
        wake_.notify_one();
    }

private:
    // Reaps every child that has ended; waits for none.
    void sweep_locked() {
        std::erase_if(children_, [](pid_t pid) {
            const pid_t done = waitpid(pid, nullptr, WNOHANG);
            return done == pid || (done < 0 && errno == ECHILD);
        });
    }

    void start_locked() {
        try {
            // The one thread lives as long as the process, so it is never joined.
            std::thread([this] { run(); }).detach();
            started_ = true;
        } catch (const std::system_error&) {
            // Tried again with the next child.
        }
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !children_.empty(); });
            wake_.wait_for(lock, kPollInterval);
            sweep_locked();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<pid_t> children_;
    bool started_ = false;
};

// Never destroyed: its thread may be running while the process ends.
Reaper& reaper() {
    alignas(Reaper) static unsigned char storage[sizeof(Reaper)];
    static Reaper* const instance = new (storage) Reaper();
    return *instance;
}

}  // namespace

void reap_when_done(pid_t pid) { reaper().adopt(pid); }

}  // namespace morwick::commands
