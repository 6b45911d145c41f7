#include "path_commands.hpp"

#include <filesystem>

namespace morwick::path_facility {

std::string join_paths(const std::vector<std::string>& parts) {
    std::filesystem::path joined;
    for (const std::string& part : parts) joined /= part;
    return joined.lexically_normal().string();
}

CommandHandler make_path_handler() {
    return [](const CommandCall& call, const Respond& respond) {
        if (call.name != "join") return false;
        const Json* paths = call.args.is_object() && call.args.contains("paths") ? &call.args["paths"] : nullptr;
        std::vector<std::string> parts;
        bool valid = paths && paths->is_array();
        if (valid) {
            for (const Json& p : *paths) {
                if (!p.is_string()) { valid = false; break; }
                parts.push_back(p.get<std::string>());
            }
        }
        if (!valid) {
            respond(CommandReply::fail("invalid args `paths` for command `join`: expected a list of texts"));
            return true;
        }
        respond(CommandReply::ok(join_paths(parts)));
        return true;
    };
}

}  // namespace morwick::path_facility
