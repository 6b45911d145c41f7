#include "shell/memory_release.hpp"

#include <QTimer>

#include <chrono>

#include "lib/memory/memory_setting.hpp"

namespace morwick::shell {

namespace {

// Often enough that memory goes back soon after a run, seldom enough that the looks cost nothing
// a user could notice: mallinfo2 walks every free chunk, up to milliseconds on a fragmented heap.
constexpr auto kInterval = std::chrono::seconds(10);

}  // namespace

void release_free_memory_now_and_then(QObject& owner) {
    // The user's allocator variables say how memory goes back; the program adds nothing to them.
    if (!memory_setting::own_setting_in_place()) return;
    auto* timer = new QTimer(&owner);  // owned by `owner`
    QObject::connect(timer, &QTimer::timeout, [] { memory_setting::release_free_memory(); });
    timer->start(kInterval);
}

}  // namespace morwick::shell
