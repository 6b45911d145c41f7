#pragma once
// The program's own setting of glibc's allocator: how freed pixel buffers go back to the system,
// in this process (mallopt) and in the web engine's processes (the variables they inherit). The
// user's own allocator variables take its place; what the program added never reaches the
// programs it starts for the user.
#include <array>
#include <cstddef>
#include <functional>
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

// `environment` (NAME=value entries, null-terminated) without the variables the decision added.
std::vector<std::string> without_added(const char* const* environment, Decision decision);

// At the start of main, before any thread: decides from the process's environment and applies
// the program's own setting when it is the decision, and keeps the environment the user gave for
// the programs started later. Later calls change nothing.
void apply_at_start();

// Whether the program's own setting is in place (decided at start), and with it the release of
// free memory below.
bool own_setting_in_place();

// Whether the arenas' free memory (`free_now`, mallinfo2's fordblks) has grown by more than a run's
// working set since right after the last trim (`free_after_last_trim`, 0 before the first). Free
// memory the arenas cannot hand back (fragmented) stays above any fixed limit after a trim, and a
// trim would come again and again, also in the middle of a run, for nothing.
bool worth_trimming(std::size_t free_now, std::size_t free_after_last_trim);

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
