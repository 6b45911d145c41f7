/*
 * Builds log line text from a fixed 23-character timestamp. Day-file lines add the padded level,
 * category and message; standard-error lines add a bracketed level text. format_timestamp_into
 * fills a caller's buffer digit by digit without allocating, and format_timestamp and both line
 * builders are built on top of it.
 */
#include "qz_kit/logging/line_format.hpp"


namespace qz_kit::logging {

namespace {

void put_digits(char* out, long value, int width) {
    // Writes the last `width` digits from right to left. A longer value loses its high digits, and
    // the value is assumed to be non-negative.
    for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

bool format_timestamp_into(char (&out)[kTimestampLength], TimePoint utc, std::chrono::seconds offset) {
    using namespace std::chrono;
    // Flooring also holds before the epoch: -1 ms becomes second 59 of the previous minute, with
    // .999.
    const auto ms_floor = floor<milliseconds>(utc + offset);  // milliseconds are cut, not rounded
    const auto day = floor<days>(ms_floor);
    const year_month_day ymd{day};
    const int y = static_cast<int>(ymd.year());
    // A year outside 0..9999 would not fit the four-digit field.
    if (y < 0 || y > 9999) return false;
    const hh_mm_ss<milliseconds> tod{ms_floor - day};
    constexpr char pattern[] = "0000-00-00 00:00:00.000";
    // The pattern supplies the separators; every digit field is overwritten below. Its closing NUL
    // is not copied.
    for (std::size_t i = 0; i < kTimestampLength; ++i) out[i] = pattern[i];
    put_digits(&out[0], y, 4);
    put_digits(&out[5], static_cast<unsigned>(ymd.month()), 2);
    put_digits(&out[8], static_cast<unsigned>(ymd.day()), 2);
    put_digits(&out[11], tod.hours().count(), 2);
    put_digits(&out[14], tod.minutes().count(), 2);
    put_digits(&out[17], tod.seconds().count(), 2);
    put_digits(&out[20], tod.subseconds().count(), 3);
    return true;
}

std::string format_timestamp(TimePoint utc, std::chrono::seconds offset) {
    char text[kTimestampLength];
    if (!format_timestamp_into(text, utc, offset)) return "<unknown time>";
    return std::string(text, kTimestampLength);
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
