/*
 * Tests the day-file helpers: which date texts parse_log_date accepts, days_from_civil against
 * known day counts and std::chrono, prune_old_logs deleting dated entries by age, and
 * touch_today_log naming files by local date. The prune tests create real files in a temporary
 * folder and compare the full set of names left afterwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "qz_kit/logging/day_files.hpp"
#include "test_support.hpp"

namespace qz_kit::logging {
namespace {

using namespace testing;

struct DateCase {
    std::string_view text;
    std::optional<CivilDate> date;
};

class ParseLogDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseLogDate, Parses) {
    EXPECT_EQ(parse_log_date(GetParam().text), GetParam().date) << GetParam().text;
}

// Accepted forms include missing padding, leading zeros, a plus sign before each part and day 31
// in any month; rejected ones have a month or day out of range, year 0 or above 9999, the wrong
// number of parts, stray characters or spaces, huge numbers, or no text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLogDate,
    ::testing::Values(DateCase{"2025-01-31", CivilDate{2025, 1, 31}}, DateCase{"2024-1-5", CivilDate{2024, 1, 5}},
                      DateCase{"+2024-+01-+05", CivilDate{2024, 1, 5}}, DateCase{"0002024-001-009", CivilDate{2024, 1, 9}},
                      DateCase{"2024-02-31", CivilDate{2024, 2, 31}}, DateCase{"9999-12-31", CivilDate{9999, 12, 31}},
                      DateCase{"2024-13-01", {}}, DateCase{"2024-00-10", {}}, DateCase{"2024-01-32", {}},
                      DateCase{"0-01-01", {}}, DateCase{"10000-01-01", {}}, DateCase{"2024-1-1-1", {}},
                      DateCase{"2024-01", {}}, DateCase{"2024--01", {}}, DateCase{"+-01-01", {}},
                      DateCase{"++2024-01-01", {}}, DateCase{"2024-01-01txt", {}}, DateCase{" 2024-01-01", {}},
                      DateCase{"2024-4294967297-01", {}}, DateCase{"99999999999999999999-01-01", {}},
                      DateCase{"", {}}, DateCase{"log", {}}));

TEST(DaysFromCivil, KnownDays) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(2025, 1, 31), 20119);
    EXPECT_EQ(days_from_civil(1, 1, 1), -719162);
    // A day past the end of its month runs on: 2024-02-31 is 2 March 2024.
    EXPECT_EQ(days_from_civil(2024, 2, 31), days_from_civil(2024, 3, 2));
    // Every month's 15th, in years that include the century cases 400 and 1600, is compared with
    // the std::chrono sys_days count.
    for (int y : {1, 399, 400, 1600, 1970, 2024, 9999})
        for (unsigned m = 1; m <= 12; ++m) {
            const auto expected = std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / 15};
            EXPECT_EQ(days_from_civil(y, m, 15), expected.time_since_epoch().count()) << y << "-" << m;
        }
}

std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(PruneOldLogs, DeletesDatedFilesFifteenDaysOrOlder) {
    TempFolder dir;
    const std::set<std::string> kept{"zentrova.log.2025-01-17", "zentrova.log.2025-01-31", "report.txt",
                                     "x.2020-01-01.txt", "x.2024-13-01", "x.2024-00-10", "x.2024-01-32",
                                     "x.0-01-01", "x.2024-1-1-1", "x.2025-02-10", "x.2025-1-20"};
    const std::set<std::string> deleted{"zentrova.log.2025-01-16", "notes.2020-01-01", "2020-01-01",
                                        "x.2024-1-5", "x.+2024-+01-+05", "x.2024-02-31", "x.2025-1-16"};
    for (const auto& n : kept) std::ofstream(dir.path() / n) << "k";
    for (const auto& n : deleted) std::ofstream(dir.path() / n) << "d";
    // A folder and a name that is not valid UTF-8 both carry old dates, yet both must survive.
    std::filesystem::create_directory(dir.path() / "old.2020-01-01");
    std::ofstream(dir.path() / std::string("bad\xff.2020-01-01")) << "not utf-8";

    // At 2025-01-31 23:59, 2025-01-16 is 15 days back and deleted while 2025-01-17 is kept; the
    // text after the last dot, or a whole name without a dot, must parse as a date, so
    // x.2020-01-01.txt is kept and a bare 2020-01-01 is deleted.
    prune_old_logs(dir.path(), utc(2025, 1, 31, 23, 59));

    std::set<std::string> expected = kept;
    expected.insert("old.2020-01-01");
    expected.insert(std::string("bad\xff.2020-01-01"));
    EXPECT_EQ(names_in(dir.path()), expected);
}

TEST(PruneOldLogs, ClockBefore1970CountsAsDayZero) {
    TempFolder dir;
    for (const char* n : {"a.1969-12-17", "a.1969-12-18", "a.1970-01-01"}) std::ofstream(dir.path() / n) << "x";
    // A 1960 clock counts as 1970-01-01, so 1969-12-17, 15 days earlier, is deleted and 1969-12-18
    // is kept.
    prune_old_logs(dir.path(), utc(1960, 6, 1));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.1969-12-18", "a.1970-01-01"}));
}

TEST(PruneOldLogs, MissingFolderIsSkipped) {
    TempFolder dir;
    // The call must neither throw nor create the missing folder.
    prune_old_logs(dir.path() / "absent", utc(2025, 1, 31));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent"));
}

TEST(TouchTodayLog, NamesTheFileByTheLocalDateAndKeepsContent) {
    TempFolder dir;
    std::ofstream(dir.path() / "zentrova.log.2025-02-01") << "earlier\n";
    // 19:00 UTC at +8 hours is 03:00 on 1 February, so the existing file is only touched and keeps
    // its content.
    touch_today_log(dir.path(), kFilePrefix, utc(2025, 1, 31, 19), hours(8));
    // 02:00 UTC at -5 hours is 21:00 on 30 January, so a new empty file appears for that date.
    touch_today_log(dir.path(), kFilePrefix, utc(2025, 1, 31, 2), hours(-5));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"zentrova.log.2025-02-01", "zentrova.log.2025-01-30"}));
    EXPECT_EQ(read_text(dir.path() / "zentrova.log.2025-02-01"), "earlier\n");
}

}  // namespace
}  // namespace qz_kit::logging
