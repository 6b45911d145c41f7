#include "lib/memory/memory_setting.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using morwick::memory_setting::Decision;
namespace ms = morwick::memory_setting;

struct EnvironmentCase {
    const char* label;
    std::map<std::string, std::string> given;
    Decision expected;
};

class Decide : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(Decide, TheUsersAllocatorVariablesTakeThePlaceOfTheProgramsSetting) {
    const auto& given = GetParam().given;
    const auto decision = ms::decide([&](const char* name) {
        const auto found = given.find(name);
        return found == given.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(decision, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Decide,
    ::testing::Values(
        EnvironmentCase{"nothing", {}, Decision::own_setting},
        EnvironmentCase{"unrelated", {{"PATH", "/usr/bin"}, {"MALLOC_ARENA_MAX", "2"}, {"MALLOC_MMAP_THRESHOLD", "1"}},
                        Decision::own_setting},
        EnvironmentCase{"mmap", {{"MALLOC_MMAP_THRESHOLD_", "65536"}}, Decision::users_own},
        EnvironmentCase{"trim", {{"MALLOC_TRIM_THRESHOLD_", "0"}}, Decision::users_own},
        EnvironmentCase{"tunables", {{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2"}}, Decision::users_own},
        EnvironmentCase{"empty", {{"GLIBC_TUNABLES", ""}}, Decision::users_own},
        EnvironmentCase{"all", {{"MALLOC_MMAP_THRESHOLD_", "1"}, {"MALLOC_TRIM_THRESHOLD_", "1"}, {"GLIBC_TUNABLES", "x"}},
                        Decision::users_own}),
    [](const auto& info) { return std::string(info.param.label); });

// The environment the program runs with after its own setting, as `environ` holds it.
std::vector<std::string> with_own_setting(std::vector<std::string> before) {
    for (auto& entry : ms::engine_variables()) before.push_back(entry);
    return before;
}

std::vector<std::string> filtered(const std::vector<std::string>& environment, Decision decision) {
    std::vector<const char*> entries;
    for (const auto& entry : environment) entries.push_back(entry.c_str());
    entries.push_back(nullptr);
    return ms::for_started_programs(entries.data(), decision);
}

TEST(WithoutAdded, StartedProgramsGetTheEnvironmentAsTheUserGaveIt) {
    const std::vector<std::string> users{"HOME=/home/u", "PATH=/usr/bin", "MALLOC_ARENA_MAX=2", "MALLOC_MMAP_THRESHOLD_X=1", "EMPTY="};
    // What the program added goes; everything else, in its order, stays.
    EXPECT_EQ(filtered(with_own_setting(users), Decision::own_setting), users);
    // The user's own allocator variables reach the started programs unchanged.
    const std::vector<std::string> own{"MALLOC_MMAP_THRESHOLD_=65536", "PATH=/usr/bin", "MALLOC_TRIM_THRESHOLD_=0"};
    EXPECT_EQ(filtered(own, Decision::users_own), own);
    EXPECT_TRUE(filtered({}, Decision::own_setting).empty());
}

// In a child process of its own: the setting changes the process's environment and allocator.
void expect_in_child(const std::map<std::string, std::string>& users, bool engine_gets_ours) {
    EXPECT_EXIT(
        {
            for (auto name : ms::kUserVariables) ::unsetenv(std::string(name).c_str());
            for (const auto& [name, value] : users) ::setenv(name.c_str(), value.c_str(), 1);
            ms::apply_at_start();
            const auto environment = ms::environment_for_started_programs();
            std::vector<std::string> started;
            for (const char* const* entry = environment.data(); *entry; ++entry)
                started.emplace_back(*entry);
            bool fine = true;
            for (const auto& entry : ms::engine_variables()) {
                const auto name = entry.substr(0, entry.find('='));
                const char* now = std::getenv(name.c_str());
                // The web engine's processes inherit ours, or the user's own, never both.
                fine &= engine_gets_ours ? now && entry == name + "=" + now : !users.contains(name) ? !now : true;
                // A started program sees what the user gave, nothing the program added.
                const bool seen = std::ranges::any_of(started, [&](const auto& e) { return e.starts_with(name + "="); });
                fine &= seen == users.contains(name);
            }
            for (const auto& [name, value] : users) fine &= std::ranges::count(started, name + "=" + value) == 1;
            std::_Exit(fine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ApplyAtStart, SetsTheEngineVariablesOnlyWhenTheUserSetNone) {
    expect_in_child({}, true);
    expect_in_child({{"MALLOC_TRIM_THRESHOLD_", "4096"}}, false);
    expect_in_child({{"GLIBC_TUNABLES", ""}}, false);
}

// The environment as `environ` holds it now.
std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

// Whether programs started after the process changed its environment get exactly the one it was
// given: `users` being the user's allocator variables.
bool started_get_the_given_environment(const std::map<std::string, std::string>& users) {
    for (auto name : ms::kUserVariables) ::unsetenv(std::string(name).c_str());
    for (const auto& [name, value] : users) ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("GIVEN_BY_THE_USER", "kept", 1);
    const auto given = current_environment();
    ms::apply_at_start();
    // As the web engine does for its graphics drivers, and as a library may drop what it used.
    ::setenv("force_s3tc_enable", "true", 1);
    ::unsetenv("GIVEN_BY_THE_USER");
    const auto environment = ms::environment_for_started_programs();
    std::vector<std::string> started;
    for (const char* const* entry = environment.data(); *entry; ++entry) started.emplace_back(*entry);
    return started == given;
}

TEST(ApplyAtStart, StartedProgramsGetTheEnvironmentGivenAtStartWhateverTheProcessChangesLater) {
    for (const auto& users : {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"GLIBC_TUNABLES", "x"}}})
        EXPECT_EXIT(std::_Exit(started_get_the_given_environment(users) ? 0 : 1), ::testing::ExitedWithCode(0), "")
            << users.size();
}

struct TokensCase {
    const char* label;
    std::map<std::string, std::string> given;
    bool used_at_start;  // the toolkit took DESKTOP_STARTUP_ID out of the environment, as it does once used
};

void PrintTo(const TokensCase& c, std::ostream* os) { *os << c.label; }

class StartupTokens : public ::testing::TestWithParam<TokensCase> {};

TEST_P(StartupTokens, StartedProgramsGetNeitherTokenTheProgramWasStartedWith) {
    const auto& c = GetParam();
    EXPECT_EXIT(
        {
            for (const auto& [name, value] : c.given) ::setenv(name.c_str(), value.c_str(), 1);
            ::setenv("DESKTOP_STARTUP_ID_KEPT", "1", 1);
            ms::apply_at_start();
            if (c.used_at_start) ::unsetenv("DESKTOP_STARTUP_ID");
            const auto environment = ms::environment_for_started_programs();
            bool fine = false;
            for (const char* const* entry = environment.data(); *entry; ++entry) {
                const std::string_view text(*entry);
                if (text.starts_with("DESKTOP_STARTUP_ID=") || text.starts_with("XDG_ACTIVATION_TOKEN=")) std::_Exit(1);
                fine |= text == "DESKTOP_STARTUP_ID_KEPT=1";
            }
            std::_Exit(fine ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, StartupTokens,
    ::testing::Values(TokensCase{"x11_used", {{"DESKTOP_STARTUP_ID", "launcher-42_TIME1234"}}, true},
                      TokensCase{"x11_not_used", {{"DESKTOP_STARTUP_ID", "launcher-42_TIME1234"}}, false},
                      TokensCase{"wayland", {{"XDG_ACTIVATION_TOKEN", "abc"}}, false},
                      TokensCase{"both_and_the_allocators_own",
                                 {{"DESKTOP_STARTUP_ID", ""}, {"XDG_ACTIVATION_TOKEN", "abc"}, {"GLIBC_TUNABLES", "x"}},
                                 true}),
    [](const auto& info) { return std::string(info.param.label); });

struct TrimCase {
    const char* label;
    std::size_t free_mib;
    std::size_t in_use_mib;
    std::size_t resident_mib;
    std::optional<std::int64_t> floor_mib;  // lowest resident memory not in use since the last trim, none before it
    bool trim;
};

class WorthTrimming : public ::testing::TestWithParam<TrimCase> {};

TEST_P(WorthTrimming, OnlyFreeMemoryThatGrewTheProcessPastTheLimitSinceTheLastTrimGoesBack) {
    constexpr std::size_t mib = 1024 * 1024;
    const auto& c = GetParam();
    const auto floor = c.floor_mib ? std::optional(*c.floor_mib * static_cast<std::int64_t>(mib)) : std::nullopt;
    EXPECT_EQ(ms::worth_trimming({c.free_mib * mib, c.in_use_mib * mib, c.resident_mib * mib}, floor), c.trim);
}

INSTANTIATE_TEST_SUITE_P(
    FreeInUseAndResidentBytes, WorthTrimming,
    ::testing::Values(TrimCase{"nothing_free", 0, 100, 100, std::nullopt, false},
                      TrimCase{"within_a_working_set", 32, 100, 132, std::nullopt, false},
                      TrimCase{"past_it_before_any_trim", 33, 100, 133, std::nullopt, true},
                      TrimCase{"fragmented_left_after_the_last_trim", 200, 100, 300, 200, false},
                      TrimCase{"grown_within_the_limit_since", 230, 100, 330, 200, false},
                      TrimCase{"handed_back_then_reused_and_freed_again", 200, 2, 302, 100, true},
                      TrimCase{"grown_by_memory_in_use", 10, 300, 400, 100, false},
                      // A smaller run reuses part of what was handed back, and is looked at while in use.
                      TrimCase{"looked_at_while_a_smaller_run_is_in_use", 50, 150, 153, 3, false},
                      TrimCase{"that_run_freed", 200, 0, 153, 3, true},
                      // A block taken and never written is in use but not resident, at the last trim as now.
                      TrimCase{"freed_past_a_block_never_written", 200, 256, 210, -246, true}),
    [](const auto& info) { return std::string(info.param.label); });

std::size_t resident_mib() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

struct RunsCase {
    const char* label;
    std::vector<std::size_t> runs_mib;  // the buffers of 1 MiB each run uses
    bool looked_at_mid_run;             // the timer fires while the run's buffers are in use
    std::size_t untouched_mib = 0;      // a block taken before the runs and never written: in use, not resident
};

void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.label; }

class ReleaseAfterRuns : public ::testing::TestWithParam<RunsCase> {};

// Runs as the workbench's are: buffers of 1 MiB used, then freed. The first run leaves a small
// allocation behind each, so the arena cannot shrink from its top and only a trim hands them back;
// later runs reuse the same memory. At least three quarters of each run's buffers go back.
TEST_P(ReleaseAfterRuns, EveryRunsFreedMemoryGoesBack) {
    const auto& c = GetParam();
    EXPECT_EXIT(
        {
            for (auto name : ms::kUserVariables) ::unsetenv(std::string(name).c_str());
            ms::apply_at_start();
            constexpr std::size_t size = 1024 * 1024;
            std::vector<void*> pins;
            if (c.untouched_mib) pins.push_back(std::malloc(c.untouched_mib * size));
            for (std::size_t run = 0; run < c.runs_mib.size(); ++run) {
                std::vector<char*> used;
                for (std::size_t i = 0; i < c.runs_mib[run]; ++i) {
                    used.push_back(static_cast<char*>(std::malloc(size)));
                    std::memset(used.back(), static_cast<int>(run + 1), size);
                    if (run == 0) pins.push_back(std::malloc(64));
                }
                if (c.looked_at_mid_run) ms::release_free_memory();
                const std::size_t in_use = resident_mib();
                for (char* buffer : used) std::free(buffer);
                ms::release_free_memory();
                const std::size_t after = resident_mib();
                if (after + c.runs_mib[run] * 3 / 4 > in_use) {
                    std::fprintf(stderr, "run %zu: %zu MiB resident in use, %zu after\n", run + 1, in_use, after);
                    std::_Exit(static_cast<int>(run + 1));
                }
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, ReleaseAfterRuns,
                         ::testing::Values(RunsCase{"two_runs", {200, 200}, false},
                                           RunsCase{"three_runs_looked_at_mid_run", {200, 200, 200}, true},
                                           RunsCase{"later_runs_smaller_looked_at_mid_run", {200, 150, 150, 150}, true},
                                           RunsCase{"past_a_block_never_written", {200, 200, 200}, false, 256}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Environment, IsANullTerminatedListOfItsEntries) {
    const ms::Environment environment({"A=1", "B="});
    const char* const* data = environment.data();
    EXPECT_STREQ(data[0], "A=1");
    EXPECT_STREQ(data[1], "B=");
    EXPECT_EQ(data[2], nullptr);
}

}  // namespace
