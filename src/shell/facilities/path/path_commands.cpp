#include "path_commands.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/page_text.hpp"
#include "base/result.hpp"
#include "lib/command_args.hpp"

namespace morwick::path_facility {

std::string join_paths(const std::vector<std::string>& parts) {
    std::filesystem::path joined;
    for (const std::string& part : parts) joined /= part;
    return joined.lexically_normal().string();
}

namespace {

// The call's `paths`, a list of texts, or why it is not one.
Result<std::vector<std::string>> path_parts(const CommandCall& call) {
    const Error invalid = error("invalid args `paths` for command `join`: expected a list of texts");
    const Json* paths = array_arg(call, "paths");
    if (!paths) return invalid;
    std::vector<std::string> parts;
    for (const Json& p : *paths) {
        if (!p.is_string()) return invalid;
        std::string part = p.get<std::string>();
        // The system would cut the path short at the NUL, somewhere else than it reads.
        if (const auto nul = part.find('\0'); nul != std::string::npos)
            return error("invalid path " + page_text(part.substr(0, nul)) + "\\0: " + std::generic_category().message(EINVAL));
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace

CommandHandler make_path_handler() {
    return [](const CommandCall& call, const Respond& respond) {
        if (call.name != "join") return false;
        const auto parts = path_parts(call);
        respond(parts ? CommandReply::ok(join_paths(*parts)) : CommandReply::fail(parts.error()));
        return true;
    };
}

}  // namespace morwick::path_facility
