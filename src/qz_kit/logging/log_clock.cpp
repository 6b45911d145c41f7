/*
 * Supplies the system clock and a local-offset lookup through localtime_r's tm_gmtoff. When no
 * offset can be found, offset_or_utc falls back to UTC.
 */
#include "qz_kit/logging/log_clock.hpp"

#include <ctime>

namespace qz_kit::logging {

namespace {
std::optional<std::chrono::seconds> system_offset_at(TimePoint at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // A failed conversion gives nothing, which offset_or_utc turns into a zero offset.
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return std::chrono::seconds(local.tm_gmtoff);
}
}  // namespace

LogClock LogClock::system() {
    return LogClock{[] { return std::chrono::system_clock::now(); }, system_offset_at};
}

std::chrono::seconds offset_or_utc(const LogClock& clock, TimePoint at) {
    return clock.utc_offset_at(at).value_or(std::chrono::seconds(0));
}

}  // namespace qz_kit::logging
