#pragma once
// The two time sources of logging, injectable so tests can fix the instant and the zone.
#include <chrono>
#include <functional>
#include <optional>

namespace qz_kit::logging {

using TimePoint = std::chrono::system_clock::time_point;

struct LogClock {
    std::function<TimePoint()> now;
    // The local UTC offset in force at an instant; nothing when it cannot be looked up.
    std::function<std::optional<std::chrono::seconds>(TimePoint)> utc_offset_at;

    static LogClock system();
};

// The offset at `at`, UTC when unavailable.
std::chrono::seconds offset_or_utc(const LogClock& clock, TimePoint at);

}  // namespace qz_kit::logging
