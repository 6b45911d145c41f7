#pragma once
// The exact text of a day-file line and of the standard-error line written before set-up.
#include <chrono>
#include <string>
#include <string_view>

#include "qz_kit/logging/level.hpp"
#include "qz_kit/logging/log_clock.hpp"

namespace qz_kit::logging {

// "YYYY-MM-DD HH:MM:SS.mmm" of `utc` shifted by `offset`, milliseconds cut;
// "<unknown time>" when the year does not fit four digits.
std::string format_timestamp(TimePoint utc, std::chrono::seconds offset);

// The same into a fixed buffer, without allocating (for a signal handler); false for
// "<unknown time>".
inline constexpr std::size_t kTimestampLength = 23;
bool format_timestamp_into(char (&out)[kTimestampLength], TimePoint utc, std::chrono::seconds offset);

// "<timestamp> <LEVEL> <category>: <message>\n", the message verbatim.
std::string format_line(TimePoint utc, std::chrono::seconds offset, Level level,
                        std::string_view category, std::string_view message);

// "<timestamp> [<level text>] <message>\n", the level text unchanged.
std::string stderr_line(TimePoint utc, std::chrono::seconds offset, std::string_view level_text,
                        std::string_view message);

}  // namespace qz_kit::logging
