#include "fs_commands.hpp"

#include <utility>

#include "fs_operations.hpp"

namespace morwick::fs_facility {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name that is not valid UTF-8 would make the answer unencodable; show it with U+FFFD.
std::string displayable(const std::string& name) {
    return Json::parse(Json(name).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

CommandReply fail_arg(const std::string& command, const std::string& arg) {
    return CommandReply::fail("invalid args `" + arg + "` for command `" + command + "`: expected a text");
}

template <class Fn>
CommandReply when_allowed(const Checked& checked, Fn&& fn) {
    if (const auto* refusal = std::get_if<Refusal>(&checked)) return CommandReply::fail(refusal->text);
    return fn(std::get<std::filesystem::path>(checked));
}

CommandReply read_dir(const PickedFolders& scope, const CommandCall& call) {
    const Json* path = call.args.is_object() && call.args.contains("path") ? &call.args["path"] : nullptr;
    if (!path || !path->is_string()) return fail_arg("read_dir", "path");
    return when_allowed(scope.check_read(path->get<std::string>()), [](const std::filesystem::path& dir) {
        auto listed = list_dir(dir);
        if (auto* f = std::get_if<Failure>(&listed)) return CommandReply::fail(f->text);
        Json out = Json::array();
        for (const DirEntry& e : std::get<std::vector<DirEntry>>(listed)) {
            out.push_back({{"name", displayable(e.name)},
                           {"isDirectory", e.is_directory},
                           {"isFile", e.is_file},
                           {"isSymlink", e.is_symlink}});
        }
        return CommandReply::ok(std::move(out));
    });
}

CommandReply read_file(const PickedFolders& scope, const CommandCall& call) {
    const Json* path = call.args.is_object() && call.args.contains("path") ? &call.args["path"] : nullptr;
    if (!path || !path->is_string()) return fail_arg("read_file", "path");
    return when_allowed(scope.check_read(path->get<std::string>()), [](const std::filesystem::path& file) {
        auto read = read_whole_file(file);
        if (auto* f = std::get_if<Failure>(&read)) return CommandReply::fail(f->text);
        return CommandReply::raw(std::move(std::get<Bytes>(read)));
    });
}

CommandReply write_file(const PickedFolders& scope, const CommandCall& call) {
    auto header = call.headers.find("path");
    std::string path;
    if (header == call.headers.end() || !percent_decode(header->second, path)) return fail_arg("write_file", "path");
    auto options = call.headers.find("options");
    if (options != call.headers.end() && !options->second.empty()) {
        Json parsed = Json::parse(options->second, nullptr, false);
        // Appending, permission modes and the like are not offered; refuse rather than ignore them.
        if (parsed.is_discarded() || !(parsed.is_null() || (parsed.is_object() && parsed.empty())))
            return CommandReply::fail("invalid args `options` for command `write_file`: no options are supported");
    }
    return when_allowed(scope.check_write(path), [&](const std::filesystem::path& target) {
        auto written = write_file_atomic(target, call.body);
        if (auto* f = std::get_if<Failure>(&written)) return CommandReply::fail(f->text);
        return CommandReply::ok(nullptr);
    });
}

}  // namespace

bool percent_decode(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        int hi = hex_value(in[i + 1]);
        int lo = hex_value(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

CommandHandler make_fs_handler(std::shared_ptr<const PickedFolders> scope) {
    return [scope = std::move(scope)](const CommandCall& call, const Respond& respond) {
        if (call.name == "read_dir") respond(read_dir(*scope, call));
        else if (call.name == "read_file") respond(read_file(*scope, call));
        else if (call.name == "write_file") respond(write_file(*scope, call));
        else return false;
        return true;
    };
}

}  // namespace morwick::fs_facility
