/*
 * Tests how app_log_dir picks its folder from XDG_DATA_HOME and HOME, the filter text, and whether
 * app_setup starts logging or runs on without it. Environment variables are set in the test
 * process. Logging is started only inside EXPECT_EXIT children, so its global state never reaches
 * the parent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "lib/setup/app_setup.hpp"
#include "qz_kit/logging/logging.hpp"
#include "test_support/temp_folder.hpp"

namespace morwick {
namespace {

namespace fs = std::filesystem;

// nullopt removes the variable, so a case can tell an absent variable from an empty one.
void set_or_unset(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

struct FolderCase {
    const char* label;
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::optional<std::string> folder;
};

class AppLogDir : public ::testing::TestWithParam<FolderCase> {};

// For example, in RelativeDataHome the value "rel/data" is not absolute, so HOME gives
// /home/u/.local/share/com.morwick.app/logs.
TEST_P(AppLogDir, ResolvesFromTheDataHome) {
    const auto& c = GetParam();
    set_or_unset("XDG_DATA_HOME", c.xdg_data_home);
    set_or_unset("HOME", c.home);
    const auto folder = app_log_dir("com.morwick.app");
    if (c.folder) {
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->string(), *c.folder);
    } else {
        // The streamed message is built only when the assertion fails, and that happens only when
        // folder holds a value.
        EXPECT_FALSE(folder.has_value()) << folder->string();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Env, AppLogDir,
    ::testing::Values(
        FolderCase{"DataHome", "/data/u", "/home/u", "/data/u/com.morwick.app/logs"},
        FolderCase{"DataHomeAlone", "/data/u", std::nullopt, "/data/u/com.morwick.app/logs"},
        FolderCase{"EmptyDataHome", "", "/home/u", "/home/u/.local/share/com.morwick.app/logs"},
        FolderCase{"RelativeDataHome", "rel/data", "/home/u", "/home/u/.local/share/com.morwick.app/logs"},
        FolderCase{"HomeOnly", std::nullopt, "/home/u", "/home/u/.local/share/com.morwick.app/logs"},
        FolderCase{"Neither", std::nullopt, std::nullopt, std::nullopt},
        FolderCase{"EmptyHome", std::nullopt, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AppSetup, FilterText) { EXPECT_EQ(log_filter_text(), "morwick_desktop_lib=info,frontend=info"); }

// The block runs in a child process, which exits with 0 only if logging chose
// root/com.morwick.app/logs. The parent then reads every file in that folder and looks for the
// start line with the version.
TEST(AppSetupDeathTest, StartsLoggingInTheResolvedFolder) {
    const testing::TempFolder temp("qzsetup");
    const fs::path& root = temp.path();
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", root.c_str(), 1);
            app_setup("com.morwick.app", "0.4.7");
            std::exit(qz_kit::logging::log_dir() == root / "com.morwick.app" / "logs" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::string text;
    // Every file is read and joined, because the log file's name is not fixed by this test.
    for (const auto& e : fs::directory_iterator(root / "com.morwick.app" / "logs")) {
        std::ifstream in(e.path());
        std::ostringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    EXPECT_NE(text.find(" INFO morwick_desktop_lib::logging: app start version=0.4.7\n"), std::string::npos) << text;
}

// With both variables unset, app_log_dir gives nothing, so the child expects log_dir to stay
// empty.
TEST(AppSetupDeathTest, WithoutAFolderRunsOnWithoutLogging) {
    EXPECT_EXIT(
        {
            unsetenv("XDG_DATA_HOME");
            unsetenv("HOME");
            app_setup("com.morwick.app", "0.4.7");
            std::exit(qz_kit::logging::log_dir().has_value() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morwick
