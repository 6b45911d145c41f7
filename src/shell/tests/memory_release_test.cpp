/*
 * Checks that release_free_memory_now_and_then leaves an active QTimer under its owner only when
 * the user has set none of the allocator variables. The setting is decided once per process by
 * apply_at_start, so each case runs in a child process through EXPECT_EXIT. The child reports a
 * match with the expected outcome as exit code 0.
 */
#include "shell/memory_release.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <map>
#include <string>

#include "lib/memory/memory_setting.hpp"

namespace {

namespace ms = morwick::memory_setting;

struct StartCase {
    const char* label;
    std::map<std::string, std::string> users;
    bool timer;
};

class ReleaseTimer : public ::testing::TestWithParam<StartCase> {};

// Whether a release timer runs once the setting is decided with the user's `users` variables.
bool timer_runs_with(const std::map<std::string, std::string>& users) {
    // Clears every variable the setting looks at first, so the runner's own environment cannot
    // change the outcome.
    for (auto name : ms::kUserVariables) ::unsetenv(std::string(name).c_str());
    for (const auto& [name, value] : users) ::setenv(name.c_str(), value.c_str(), 1);
    ms::apply_at_start();
    int argc = 1;
    char program[] = "memory_release_test";
    char* argv[] = {program, nullptr};
    // Qt timers need an application object, so one is created before the timer is set up.
    QCoreApplication app(argc, argv);
    QObject owner;
    morwick::shell::release_free_memory_now_and_then(owner);
    const auto timers = owner.findChildren<QTimer*>();
    // Only a started timer counts; a timer child that was created but is inactive reads as "no
    // timer".
    return !timers.isEmpty() && timers.front()->isActive();
}

// In a process of its own, as the setting is decided once per process.
TEST_P(ReleaseTimer, RunsOnlyUnderTheProgramsOwnSetting) {
    // The "threadsafe" style re-runs the test binary up to this point rather than forking a
    // process that may already hold threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto& c = GetParam();
    // _Exit ends the child without running destructors or at-exit handlers, so only the comparison
    // result decides the code.
    EXPECT_EXIT(std::_Exit(timer_runs_with(c.users) == c.timer ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Environments, ReleaseTimer,
                         ::testing::Values(StartCase{"none", {}, true},
                                           StartCase{"mmap", {{"MALLOC_MMAP_THRESHOLD_", "65536"}}, false},
                                           StartCase{"trim", {{"MALLOC_TRIM_THRESHOLD_", "4096"}}, false},
                                           StartCase{"tunables", {{"GLIBC_TUNABLES", ""}}, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
