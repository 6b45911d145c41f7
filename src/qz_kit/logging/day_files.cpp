/*
 * Builds and reads dated day-file names and uses them to create today's file and delete old ones.
 * day_file_name writes prefix, ".log." and YYYY-MM-DD. prune_old_logs goes the other way: it takes
 * the text after the last dot of each name, checks it with parse_log_date, and turns it into a day
 * number with days_from_civil to compare against today's UTC day. touch_today_log names its file
 * by the local date, while pruning counts whole UTC days.
 */
#include "qz_kit/logging/day_files.hpp"

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qz_kit::logging {

namespace {

template <typename T>
std::optional<T> parse_part(std::string_view part) {
    // from_chars itself refuses a '+', so one is stripped here. The digit check below then refuses
    // '-', spaces and a second '+', so even the signed year is never negative.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    for (char c : part)
        if (c < '0' || c > '9') return std::nullopt;
    T value{};
    // Overflow still fails, for example a twenty-digit month, giving nothing instead of a wrapped
    // value.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

// Refuses bad lead or continuation bytes, overlong forms, surrogates and code points above
// U+10FFFF. For example, C0 80 decodes to 0 with len 2 and is refused as overlong.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the string is invalid.
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Rounds toward negative infinity: -1 / 400 gives 0 - 1 = -1, where plain division gives 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::string day_file_name(std::string_view prefix, std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    std::string name(prefix);
    name += ".log.";
    name += date;
    return name;
}

std::optional<CivilDate> parse_log_date(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dash = text.find('-', start);
        // Every dash splits, so a leading or extra dash gives an empty part or the wrong count.
        // For example, "-2025-01-01" yields four parts and fails.
        parts.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    const auto year = parse_part<std::int64_t>(parts[0]);
    const auto month = parse_part<std::uint32_t>(parts[1]);
    const auto day = parse_part<std::uint32_t>(parts[2]);
    if (!year || !month || !day) return std::nullopt;
    // The day is not checked against its month, so "2025-02-31" passes and runs on into March.
    if (*year < 1 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return CivilDate{*year, *month, *day};
}

// Counts years from March, so a leap day falls at the end of its year. For 1970-01-01: y=1969,
// era=4, yoe=369, mp=10, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (static_cast<std::int64_t>(month) + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + static_cast<std::int64_t>(day) - 1;
    const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void touch_today_log(const std::filesystem::path& folder, std::string_view prefix, TimePoint now,
                     std::chrono::seconds utc_offset) {
    // The offset is added before flooring, so this name follows the local date and can be a day
    // off from the UTC-named file.
    const auto local_day = std::chrono::floor<std::chrono::days>(now + utc_offset);
    const auto path = folder / day_file_name(prefix, local_day);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

void prune_old_logs(const std::filesystem::path& folder, TimePoint now) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // Instants before 1970 count as day 0.
    const std::int64_t today = secs < 0 ? 0 : secs / 86400;

    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        // An iteration error stops pruning; files already unlinked stay gone.
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (!valid_utf8(name)) continue;
        const auto dot = name.rfind('.');
        // A name with no dot is tried whole, so a file named only "2020-01-01" is pruned too.
        const std::string_view tail = dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
        const auto date = parse_log_date(tail);
        if (!date) continue;
        // For example, with today = 20000, a file dated day 19985 has age 15, reaches
        // kRetentionDays and is unlinked. A future date gives a negative age and the file stays.
        const std::int64_t age = today - days_from_civil(date->year, date->month, date->day);
        // unlink, not remove: a folder carrying a date in its name is not ours to delete.
        if (age >= kRetentionDays) ::unlink(it->path().c_str());
    }
}

}  // namespace qz_kit::logging
