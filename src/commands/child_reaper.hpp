#pragma once
// Programs the application starts without waiting for them (the file manager) are reaped in
// one place, so none is left behind as a zombie and no call needs a thread of its own.
#include <sys/types.h>

namespace morwick::commands {

// Hands over a started child process; it is reaped once it ends. Never fails: should the one
// reaping thread not start, the process is reaped by a later call, or stays until the program ends.
void reap_when_done(pid_t pid);

}  // namespace morwick::commands
