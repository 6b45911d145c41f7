#pragma once
// Which events the pipeline writes: "category=level" directives, a category matching as a
// plain-text prefix.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qz_kit/logging/level.hpp"

namespace qz_kit::logging {

struct Directive {
    std::string category;
    Level level;
};

class LogFilter {
public:
    // Bad directives are reported through `report` (one line each, no line feed) and left out.
    static LogFilter parse(std::string_view text, const std::function<void(std::string_view)>& report);

    // The directive with the longest matching category decides; no directive, no line.
    bool admits(Level level, std::string_view category) const;

    // The least severe level any directive admits, or kCeilingOff without directives.
    int ceiling() const;

    const std::vector<Directive>& directives() const { return directives_; }

private:
    std::vector<Directive> directives_;
};

}  // namespace qz_kit::logging
