// Qt's `emit` keyword would eat the pipeline's emit().
#define QT_NO_KEYWORDS
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "qz_kit/logging/logging.hpp"
#include "shell/qt_log_bridge.hpp"
#include "test_support/temp_folder.hpp"

namespace morwick::shell {
namespace {

using qz_kit::logging::Level;

// The name given here is what the bridge must pass on as the category.
Q_LOGGING_CATEGORY(bridge_test_category, "qt.bridge.test")

std::vector<std::tuple<Level, std::string, std::string>> recorded;

// Each Qt record reaches the sink with its category and level mapped: warning becomes Warn,
// critical becomes Error, and info becomes Info. Each record is also still printed to stderr.
TEST(QtLogBridge, EachRecordBecomesAnEventWithQtsCategoryAndLevelAndStillPrints) {
    install_qt_log_bridge([](Level level, std::string_view category, std::string_view message) {
        recorded.emplace_back(level, std::string(category), std::string(message));
    });
    ::testing::internal::CaptureStderr();
    // Qt's stream output puts a space between items, hence the expected "disk 3".
    qCWarning(bridge_test_category) << "disk" << 3;
    qCCritical(bridge_test_category, "broken %s", "glass");
    // A record without a category arrives under Qt's "default" category.
    qInfo("plain record");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0], std::make_tuple(Level::Warn, std::string("qt.bridge.test"), std::string("disk 3")));
    EXPECT_EQ(recorded[1], std::make_tuple(Level::Error, std::string("qt.bridge.test"), std::string("broken glass")));
    EXPECT_EQ(recorded[2], std::make_tuple(Level::Info, std::string("default"), std::string("plain record")));
    EXPECT_NE(err.find("disk 3"), std::string::npos) << err;
    EXPECT_NE(err.find("plain record"), std::string::npos) << err;
}

// Through the real pipeline (in a child, which sets up the process's logging): the records are
// events, and the application's filter writes none of them.
TEST(QtLogBridge, RecordsReachNoDayFile) {
    const morwick::testing::TempFolder temp("qtlog");
    const std::filesystem::path& dir = temp.path();
    // The child sets up logging for the whole process, so it does this in a fork that cannot leave
    // that state in the test runner.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The filter names only the application's targets, so a record under "qt.bridge.test"
        // should be dropped from the files.
        qz_kit::logging::init_logging(dir, "morwick_desktop_lib=info,frontend=info", "1");
        install_qt_log_bridge();
        qCWarning(bridge_test_category) << "not for the day file";
        // A line the filter does let through; finding it shows the file was written, so the other
        // line's absence means something.
        qz_kit::logging::log_line("INFO", "after the record");
        // Waits for queued lines to reach disk, since _exit skips any flushing at exit.
        qz_kit::logging::drain_logs(std::chrono::seconds(10));
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string text;
    // Reads every file in the folder, so the check does not depend on the day file's name.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path());
        std::ostringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    EXPECT_NE(text.find("after the record"), std::string::npos) << text;
    EXPECT_EQ(text.find("not for the day file"), std::string::npos) << text;
}

}  // namespace
}  // namespace morwick::shell
