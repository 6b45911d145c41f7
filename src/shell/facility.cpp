#include "shell/facility.hpp"

#include <charconv>

namespace morwick::shell {

std::optional<std::uint64_t> channel_id(const Json& argument) {
    static constexpr std::string_view prefix = "__CHANNEL__:";
    if (!argument.is_string()) return std::nullopt;
    const auto& text = argument.get_ref<const std::string&>();
    if (!text.starts_with(prefix)) return std::nullopt;
    std::uint64_t id = 0;
    const char* begin = text.data() + prefix.size();
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(begin, end, id);
    if (ec != std::errc{} || at != end || begin == end) return std::nullopt;
    return id;
}

}  // namespace morwick::shell
