#pragma once
// The program's own setting of glibc's allocator: how freed pixel buffers go back to the system,
// in this process (mallopt) and in the web engine's processes (the variables they inherit). The
// user's own allocator variables take its place; what the program added never reaches the
// programs it starts for the user.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morwick::memory_setting {

// The variables a user sets glibc's allocator with; any of them present, even empty, leaves the
// allocator to the user and the program sets nothing.
inline constexpr std::array<std::string_view, 3> kUserVariables{"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_",
                                                                "GLIBC_TUNABLES"};

enum class Decision { own_setting, users_own };

// The variable's value, or null when it is not set.
using Lookup = std::function<const char*(const char* name)>;

Decision decide(const Lookup& lookup);

// "NAME=value" entries for the web engine's processes under the program's own setting.
std::vector<std::string> engine_variables();

// The start-up notification tokens (X11, Wayland): meant for this process's first window, used
// once; a program started with a stale one may get its window put behind.
inline constexpr std::array<std::string_view, 2> kStartupTokens{"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"};

// `environment` (NAME=value entries, null-terminated) as started programs get it: without the
// variables the decision added, and without the start-up tokens.
std::vector<std::string> for_started_programs(const char* const* environment, Decision decision);

// At the start of main, before any thread: decides from the process's environment and applies
// the program's own setting when it is the decision, and keeps the environment the user gave for
// the programs started later. Later calls change nothing.
void apply_at_start();

// Whether the program's own setting is in place (decided at start), and with it the release of
// free memory below.
bool own_setting_in_place();

// What the arenas hold free (mallinfo2's fordblks), what the allocator has handed out (uordblks and
// hblkhd) and how much of the process is resident and backed by no file (none when unknown), in bytes.
struct MemoryLevels {
    std::size_t free = 0;
    std::size_t in_use = 0;
    std::optional<std::size_t> resident = 0;
};

// The process's resident memory less what the allocator has handed out: what it holds besides the
// allocator's (stacks, the toolkit's own mappings) and the free memory of the arenas that is still
// resident, less what is in use but not resident (swapped out, or taken and never written), so it
// may be below zero. None when the resident size is unknown.
std::optional<std::int64_t> resident_not_in_use(MemoryLevels levels);

// Whether a trim would hand back more than a run's working set: the arenas hold that much free and
// the resident memory not in use has grown by that much since its lowest level after the last trim
// (`floor`; none before the first, when free memory alone decides). Free memory alone cannot tell:
// a trim hands pages back but fordblks still counts them, and when a run reuses and frees them it
// comes back to the same figure. Resident memory alone cannot tell either: looked at while a run's
// buffers are in use, it stands at the run's height, and a later, smaller run would never show
// growth above it. Memory in use but not resident is in the floor as much as in the level, so held
// steadily it cancels out. Free memory the arenas cannot hand back (fragmented) stays resident, so
// no trim comes again and again for it.
bool worth_trimming(MemoryLevels now, std::optional<std::int64_t> floor);

// Called now and then on the main thread: once the arenas of this process hold more free memory
// than a run's working set needs again (after a run, after Clear all), hands their free pages back
// to the system. Under the program's own setting only.
void release_free_memory();

// A program's environment as an exec call takes it, made before any fork.
class Environment {
public:
    explicit Environment(std::vector<std::string> entries);
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    Environment(Environment&&) = default;
    Environment& operator=(Environment&&) = default;
    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// The environment the user gave this process, as kept at start: for the programs it starts for
// the user and for its own restart (which decides afresh). What the process set later (the web
// engine sets variables for its graphics drivers) stays with it. Before apply_at_start, the
// environment as it is now.
Environment environment_for_started_programs();

}  // namespace morwick::memory_setting
