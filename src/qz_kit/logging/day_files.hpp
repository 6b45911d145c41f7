#pragma once
// Day files "<prefix>.log.YYYY-MM-DD" in the log folder: names, today's touch and pruning.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qz_kit/logging/log_clock.hpp"

namespace qz_kit::logging {

inline constexpr std::string_view kFilePrefix = "zentrova";
inline constexpr std::int64_t kRetentionDays = 15;

struct CivilDate {
    std::int64_t year;
    std::uint32_t month;
    std::uint32_t day;
    bool operator==(const CivilDate&) const = default;
};

// "zentrova.log.2025-01-31" for `prefix` "zentrova" and the date of `day`.
std::string day_file_name(std::string_view prefix, std::chrono::sys_days day);

// "Y-M-D": three decimal parts, each optionally led by one "+"; year 1..9999, month 1..12,
// day 1..31 (not checked against the month).
std::optional<CivilDate> parse_log_date(std::string_view text);

// Day number in the proleptic Gregorian calendar, 1970-01-01 being 0; a day past the end of its
// month runs on into the next.
std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day);

// Creates (or just opens) the day file named by the local date at `now`; errors are ignored.
void touch_today_log(const std::filesystem::path& folder, std::string_view prefix, TimePoint now,
                     std::chrono::seconds utc_offset);

// Deletes every file of the folder whose name ends in ".<date>" (or is a date) dated
// kRetentionDays or more UTC days before `now`. Folders and undated names stay.
void prune_old_logs(const std::filesystem::path& folder, TimePoint now);

}  // namespace qz_kit::logging
