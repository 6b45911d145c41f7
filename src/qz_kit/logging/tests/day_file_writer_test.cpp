/*
 * Checks that DayFileWriter, on moving to another file, keeps the descriptor number it published
 * unchanged and makes that number name the new file. Both cases write a first line at 22:00 UTC on
 * 31 January. One then moves the clock past midnight UTC and the other deletes the day file. In
 * each, the second line must land alone in the expected file and nothing may be reported.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "qz_kit/logging/day_file_writer.hpp"
#include "test_support.hpp"

namespace qz_kit::logging {
namespace {

using namespace testing;

// What a descriptor number names right now, links resolved: the kernel names the real path, the
// temporary folder may lie under a link.
std::filesystem::path named_by(int fd) {
    std::error_code ec;
    // read_symlink on /proc/self/fd gives the path the kernel holds for the descriptor; passing
    // the error code keeps an unreadable link from throwing.
    return std::filesystem::weakly_canonical(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec), ec);
}

TEST(DayFileWriter, KeepsThePublishedNumberOnTheFileBeingWritten) {
    struct Case {
        const char* name;
        TimePoint next_line_at;
        bool file_deleted;
        const char* next_file;
    };
    const Case cases[] = {
        {"midnight UTC passed", utc(2025, 2, 1, 0, 0, 1), false, "zentrova.log.2025-02-01"},
        {"day file deleted", utc(2025, 1, 31, 23, 0), true, "zentrova.log.2025-01-31"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        FakeTime time;
        time.set(utc(2025, 1, 31, 22));
        auto writer = DayFileWriter::open(dir.path(), "zentrova", time.clock().now);
        ASSERT_TRUE(writer) << c.name;
        std::atomic<int> published{-1};
        writer->publish_fd_to(&published);
        const int number = published.load();
        ASSERT_TRUE(writer->write("first\n", {}));
        if (c.file_deleted) std::filesystem::remove(dir.path() / "zentrova.log.2025-01-31");
        time.set(c.next_line_at);
        std::string reported;
        ASSERT_TRUE(writer->write("second\n", [&](std::string_view text) { reported += text; })) << c.name;

        EXPECT_EQ(reported, "") << c.name;
        EXPECT_EQ(published.load(), number) << c.name;
        EXPECT_EQ(named_by(number), std::filesystem::weakly_canonical(dir.path() / c.next_file)) << c.name;
        EXPECT_EQ(writer->current_path(), dir.path() / c.next_file) << c.name;
        EXPECT_EQ(read_text(dir.path() / c.next_file), "second\n") << c.name;
    }
}

}  // namespace
}  // namespace qz_kit::logging
