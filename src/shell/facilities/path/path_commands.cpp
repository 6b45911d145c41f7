#include "path_commands.hpp"

#include <filesystem>

#include "lib/command_args.hpp"
#include "lib/result.hpp"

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
        parts.push_back(p.get<std::string>());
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
