/*
 * Shared helpers for facilities. One builds a handler only when the facility is set up, and the
 * other reads the channel ids the page's bridge passes as arguments.
 */
#include "shell/facility.hpp"

#include <charconv>
#include <memory>
#include <utility>

namespace morwick::shell {

Facility handler_made_at_setup(std::string name, std::function<CommandHandler(ShellHost& host)> make) {
    // Shared by both lambdas; it stays empty, and so refuses every call, until setup has run make.
    auto handler = std::make_shared<CommandHandler>();
    Facility facility;
    facility.name = std::move(name);
    facility.setup = [handler, make = std::move(make)](ShellHost& host) -> Result<void> {
        *handler = make(host);
        return {};
    };
    facility.handler = [handler](const CommandCall& call, const Respond& respond) {
        return *handler && (*handler)(call, respond);
    };
    return facility;
}

std::optional<std::uint64_t> channel_id(const Json& argument) {
    static constexpr std::string_view prefix = "__CHANNEL__:";
    if (!argument.is_string()) return std::nullopt;
    const auto& text = argument.get_ref<const std::string&>();
    if (!text.starts_with(prefix)) return std::nullopt;
    std::uint64_t id = 0;
    const char* begin = text.data() + prefix.size();
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(begin, end, id);
    // "__CHANNEL__:42" gives 42, while "__CHANNEL__:" (no digits), "__CHANNEL__:4x" (trailing
    // text) and "__CHANNEL__:-1" (no unsigned digits) give nothing.
    if (ec != std::errc{} || at != end || begin == end) return std::nullopt;
    return id;
}

}  // namespace morwick::shell
