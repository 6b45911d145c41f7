#pragma once
// One thread that runs the file commands one after the other, so a slow disk never stalls the
// window and answers keep the order of the calls. Qt-free: the shell says how an answer gets
// back to its main thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/invoke.hpp"

namespace morwick::fs_facility {

class SerialWorker {
public:
    SerialWorker();
    // Finishes the job in hand, drops the waiting ones, and joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// Hands a piece of work to the main thread, to run there later.
using ToMainThread = std::function<void(std::function<void()>)>;

// Runs `inner` for the calls named in `commands` on `worker`, answering through `to_main`;
// the call returns at once. Other calls are not handled.
CommandHandler off_the_main_thread(CommandHandler inner, bool (*handles)(const std::string& command),
                                   std::shared_ptr<SerialWorker> worker, ToMainThread to_main);

}  // namespace morwick::fs_facility
