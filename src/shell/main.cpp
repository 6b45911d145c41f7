#include <malloc.h>

#include <cstdlib>
#include <string>

#include "shell/run.hpp"
#include "shell/shell.hpp"

namespace {

// Pixel buffers of tens of megabytes come and go with every photo of a run. glibc raises its mmap
// threshold after the first such buffer is freed, so the later ones land in the heap and stay with the
// process after the run. A fixed threshold keeps each one mapped on its own and unmapped when freed.
// The web engine's processes take the same setting from the environment they inherit.
constexpr int kMmapThreshold = 128 * 1024;

void return_freed_buffers_to_the_system() {
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, kMmapThreshold);
    const std::string threshold = std::to_string(kMmapThreshold);
    // A value the user set stays.
    ::setenv("MALLOC_MMAP_THRESHOLD_", threshold.c_str(), 0);
    ::setenv("MALLOC_TRIM_THRESHOLD_", threshold.c_str(), 0);
}

[[noreturn]] void program_entry() { morwick::shell::run(); }

}  // namespace

int main(int argc, char** argv) {
    return_freed_buffers_to_the_system();
    morwick::shell::set_process_arguments(argc, argv);
    program_entry();
}
