#pragma once
// Freed memory of the program's own process goes back to the system now and then: the page tells
// the native side nothing when a run ends or Clear all empties the list.
#include <QObject>

namespace morwick::shell {

// A timer owned by `owner`, on its thread, that hands back what the allocator holds free past its
// limit; none when the user's own allocator variables replace the program's setting.
void release_free_memory_now_and_then(QObject& owner);

}  // namespace morwick::shell
