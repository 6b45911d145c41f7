/*
 * Parses a comma-separated list of category=level directives and decides whether an event passes.
 * parse keeps the good directives in order and reports the rest. admits picks the longest matching
 * category prefix. ceiling gives the lowest level any directive allows; below it, admits cannot
 * return true.
 */
#include "qz_kit/logging/log_filter.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace qz_kit::logging {

namespace {

// Matching is exact and case-sensitive, so "INFO" is refused.
std::optional<Level> level_named(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Level>, 5> names{{
        {"trace", Level::Trace}, {"debug", Level::Debug}, {"info", Level::Info},
        {"warn", Level::Warn}, {"error", Level::Error}}};
    for (const auto& [text, level] : names)
        if (name == text) return level;
    return std::nullopt;
}

// The reason a directive is refused, or the directive itself.
struct Parsed {
    std::optional<Directive> directive;
    std::string_view reason;
};

Parsed parse_directive(std::string_view item) {
    const auto eq = item.find('=');
    // Only the first '=' splits, so "a=b=info" has the level text "b=info" and is refused.
    if (eq == std::string_view::npos) return {std::nullopt, "expected category=level"};
    const auto category = item.substr(0, eq);
    const auto level_text = item.substr(eq + 1);
    if (category.empty()) return {std::nullopt, "the category is empty"};
    const auto level = level_named(level_text);
    if (!level) return {std::nullopt, "unknown level name (trace, debug, info, warn or error)"};
    return {Directive{std::string(category), *level}, {}};
}

}  // namespace

LogFilter LogFilter::parse(std::string_view text, const std::function<void(std::string_view)>& report) {
    LogFilter filter;
    std::size_t start = 0;
    // Using <= lets an empty text reach the loop once. Empty items, such as those from doubled or
    // trailing commas, are skipped without a report.
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const auto end = comma == std::string_view::npos ? text.size() : comma;
        const auto item = text.substr(start, end - start);
        if (!item.empty()) {
            auto parsed = parse_directive(item);
            if (parsed.directive) {
                filter.directives_.push_back(std::move(*parsed.directive));
            } else if (report) {
                std::string line = "ignoring `";
                line += item;
                line += "`: ";
                line += parsed.reason;
                report(line);
            }
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return filter;
}

bool LogFilter::admits(Level level, std::string_view category) const {
    const Directive* best = nullptr;
    for (const auto& d : directives_) {
        // Plain text prefix: "morwick" matches "morwick_desktop_lib::focus". No stored category is
        // ever empty.
        if (category.substr(0, d.category.size()) != d.category) continue;
        // The >= makes a later directive with an equally long category win, so "a=info,a=error"
        // uses error.
        if (best == nullptr || d.category.size() >= best->category.size()) best = &d;
    }
    return best != nullptr && static_cast<int>(level) >= static_cast<int>(best->level);
}

int LogFilter::ceiling() const {
    int ceiling = kCeilingOff;
    for (const auto& d : directives_) ceiling = std::min(ceiling, static_cast<int>(d.level));
    return ceiling;
}

}  // namespace qz_kit::logging
