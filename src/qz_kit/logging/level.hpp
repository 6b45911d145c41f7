#pragma once
#include <string_view>

namespace qz_kit::logging {

// Rising severity; the numeric order is what the ceiling compares.
enum class Level : int { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4 };

// Above every level: with this ceiling every event is discarded.
inline constexpr int kCeilingOff = 5;

// Exactly five characters, right-aligned: "TRACE", "DEBUG", " INFO", " WARN", "ERROR".
constexpr std::string_view padded_level(Level level) {
    switch (level) {
        case Level::Trace: return "TRACE";
        case Level::Debug: return "DEBUG";
        case Level::Info: return " INFO";
        case Level::Warn: return " WARN";
        case Level::Error: return "ERROR";
    }
    return "ERROR";
}

// The application's categories.
inline constexpr std::string_view kLoggingCategory = "morwick_desktop_lib::logging";
inline constexpr std::string_view kFocusCategory = "morwick_desktop_lib::focus";
inline constexpr std::string_view kFrontendCategory = "frontend";

}  // namespace qz_kit::logging
