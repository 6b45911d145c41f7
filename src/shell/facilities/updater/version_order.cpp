/*
 * Orders version texts. parse strips an optional leading v and any build metadata, splits off
 * pre-release identifiers at the first dash and reads the remaining dot-separated parts as
 * unsigned numbers. compare_versions compares the numbers part by part, with missing parts
 * counting as 0, and only on a tie consults compare_pre.
 */
#include "version_order.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace morwick::updater {
namespace {

struct Version {
    std::vector<std::uint64_t> numbers;
    std::vector<std::string_view> pre;  // dot-separated identifiers; empty for a release
};

// Digits only: no sign and no spaces, and an empty part is not a number.
bool is_number(std::string_view part) {
    if (part.empty()) return false;
    for (char c : part)
        if (c < '0' || c > '9') return false;
    return true;
}

// Always yields at least one part and keeps empty ones, e.g. "1..2" gives "1", "", "2", which
// parse then refuses.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

Result<Version> parse(std::string_view text) {
    // A copy of the untouched text, for the error message, because text is trimmed below.
    const std::string shown(text);
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Everything from the first '+' is dropped, so "0.4.7+build.5" compares as "0.4.7".
    text = text.substr(0, text.find('+'));
    Version v;
    // Only the first dash splits, so "1.0.0-rc-1" has the single identifier "rc-1".
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        v.pre = split(text.substr(dash + 1), '.');
        for (auto id : v.pre)
            if (id.empty()) return error("not a version: " + shown);
        text = text.substr(0, dash);
    }
    for (auto part : split(text, '.')) {
        std::uint64_t n = 0;
        if (!is_number(part)) return error("not a version: " + shown);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // from_chars reports result_out_of_range for a part above the largest std::uint64_t.
        if (ec != std::errc{} || end != part.data() + part.size()) return error("not a version: " + shown);
        v.numbers.push_back(n);
    }
    return v;
}

int sign(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_pre(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    // A release, which has no identifiers, is newer than any pre-release of the same numbers.
    if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0 : (a.empty() ? 1 : -1);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const bool na = is_number(a[i]), nb = is_number(b[i]);
        int c;
        // Numeric identifiers are compared by length first, then as text, so "2" < "11" without
        // any conversion or size limit.
        if (na && nb) c = a[i].size() != b[i].size() ? sign(a[i].size(), b[i].size()) : a[i].compare(b[i]);
        else if (na != nb) c = na ? -1 : 1;  // numeric identifiers sort before textual ones
        else c = a[i].compare(b[i]);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // When all shared identifiers are equal, the shorter list is older: "alpha" < "alpha.1".
    return sign(a.size(), b.size());
}

}  // namespace

Result<int> compare_versions(std::string_view a, std::string_view b) {
    auto va = parse(a);
    if (!va) return Error{va.error()};
    auto vb = parse(b);
    if (!vb) return Error{vb.error()};
    // "0.4" against "0.4.0" runs 3 steps, comparing the missing third part as 0 with 0, so they
    // are equal.
    const auto count = std::max(va->numbers.size(), vb->numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = i < va->numbers.size() ? va->numbers[i] : 0;
        const auto y = i < vb->numbers.size() ? vb->numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return compare_pre(va->pre, vb->pre);
}

}  // namespace morwick::updater
