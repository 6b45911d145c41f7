#include "lib/memory/memory_setting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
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
    return ms::without_added(entries.data(), decision);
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

struct TrimCase {
    const char* label;
    std::size_t free_now_mib;
    std::size_t free_after_last_trim_mib;
    bool trim;
};

class WorthTrimming : public ::testing::TestWithParam<TrimCase> {};

TEST_P(WorthTrimming, OnlyFreeMemoryGrownPastTheLimitSinceTheLastTrimGoesBack) {
    constexpr std::size_t mib = 1024 * 1024;
    const auto& c = GetParam();
    EXPECT_EQ(ms::worth_trimming(c.free_now_mib * mib, c.free_after_last_trim_mib * mib), c.trim);
}

INSTANTIATE_TEST_SUITE_P(
    FreeBytes, WorthTrimming,
    ::testing::Values(TrimCase{"nothing_free", 0, 0, false},
                      TrimCase{"within_a_working_set", 32, 0, false},
                      TrimCase{"past_it_before_any_trim", 33, 0, true},
                      TrimCase{"fragmented_left_after_the_last_trim", 200, 200, false},
                      TrimCase{"grown_within_the_limit_since", 230, 200, false},
                      TrimCase{"grown_past_it_since", 233, 200, true},
                      TrimCase{"reused_since", 10, 200, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Environment, IsANullTerminatedListOfItsEntries) {
    const ms::Environment environment({"A=1", "B="});
    const char* const* data = environment.data();
    EXPECT_STREQ(data[0], "A=1");
    EXPECT_STREQ(data[1], "B=");
    EXPECT_EQ(data[2], nullptr);
}

}  // namespace
