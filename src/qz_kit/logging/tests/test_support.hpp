/*
 * FakeTime hands LogSystem a LogClock whose two callbacks read its atomics on every call, so a
 * test can move the time or the zone while the writer thread runs. utc builds instants from
 * calendar fields.
 */
#pragma once
// A settable clock and zone, temporary folders and file reading for the logging tests.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "qz_kit/logging/log_clock.hpp"
#include "test_support/temp_folder.hpp"

namespace qz_kit::logging::testing {

using namespace std::chrono;

// "2025-01-31T12:34:56.789Z" style instants without parsing.
inline TimePoint utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

struct FakeTime {
    std::atomic<TimePoint::rep> now_ns{0};
    std::atomic<long> offset_s{0};
    std::atomic<bool> offset_known{true};

    void set(TimePoint t) { now_ns = t.time_since_epoch().count(); }
    LogClock clock() {
        return LogClock{[this] { return TimePoint(TimePoint::duration(now_ns.load())); },
                        [this](TimePoint) -> std::optional<seconds> {
                            // nullopt for an unknown zone, which LogSystem treats as UTC.
                            if (!offset_known) return std::nullopt;
                            return seconds(offset_s.load());
                        }};
    }
};

using morwick::testing::TempFolder;

// A file that cannot be opened yields "", which tests use to expect an absent or empty file.
inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace qz_kit::logging::testing
