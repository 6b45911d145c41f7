#include "qz_kit/logging/line_format.hpp"

#include <cstdio>

namespace qz_kit::logging {

std::string format_timestamp(TimePoint utc, std::chrono::seconds offset) {
    using namespace std::chrono;
    const auto ms_floor = floor<milliseconds>(utc + offset);  // milliseconds are cut, not rounded
    const auto day = floor<days>(ms_floor);
    const year_month_day ymd{day};
    const int y = static_cast<int>(ymd.year());
    if (y < 0 || y > 9999) return "<unknown time>";
    const hh_mm_ss<milliseconds> tod{ms_floor - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02ld:%02ld:%02ld.%03ld", y,
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(tod.hours().count()), static_cast<long>(tod.minutes().count()),
                  static_cast<long>(tod.seconds().count()),
                  static_cast<long>(tod.subseconds().count()));
    return buf;
}

std::string format_line(TimePoint utc, std::chrono::seconds offset, Level level,
                        std::string_view category, std::string_view message) {
    std::string line = format_timestamp(utc, offset);
    line.reserve(line.size() + 8 + category.size() + message.size());
    line += ' ';
    line += padded_level(level);
    line += ' ';
    line += category;
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

std::string stderr_line(TimePoint utc, std::chrono::seconds offset, std::string_view level_text,
                        std::string_view message) {
    std::string line = format_timestamp(utc, offset);
    line += " [";
    line += level_text;
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

}  // namespace qz_kit::logging
