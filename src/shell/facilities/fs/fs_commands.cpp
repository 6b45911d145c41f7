/*
 * Answers the four fs commands by reading a path from the call, mapping it back from its listed
 * form with decoded_path, and handing it to the PickedFolders scope, which refuses anything
 * outside a picked folder and opens or locates the rest. The descriptor or entry it gives goes to
 * fs_operations for listing, reading or atomic writing. Any failure becomes a CommandReply::fail
 * text. make_fs_handler binds one shared scope into a handler that dispatches by name and calls
 * `respond` once before returning true.
 */
#include "fs_commands.hpp"

#include <fcntl.h>

#include <utility>

#include "base/page_text.hpp"
#include "fs_operations.hpp"
#include "lib/command_args.hpp"
#include "listed_names.hpp"

namespace morwick::fs_facility {

namespace {

// Accepts either case of hex digit, as URI encoding allows; -1 tells percent_decode the escape is
// broken.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

CommandReply fail_arg(const std::string& command, const std::string& arg) {
    return CommandReply::fail("invalid args `" + arg + "` for command `" + command + "`: expected a text");
}

CommandReply read_dir(const PickedFolders& scope, const CommandCall& call) {
    const auto path = string_arg(call, "path");
    if (!path) return fail_arg("read_dir", "path");
    const std::string target = decoded_path(*path);
    // O_DIRECTORY makes a path naming a file fail here rather than in list_dir, which then owns
    // the descriptor.
    auto dir = scope.open_for_reading(target, O_RDONLY | O_DIRECTORY | O_NONBLOCK, "read directory");
    if (!dir) return CommandReply::fail(dir.error());
    auto listed = list_dir(std::move(*dir), page_text(*path));
    if (!listed) return CommandReply::fail(listed.error());
    Json out = Json::array();
    for (const DirEntry& e : *listed) {
        // Bytes that are not UTF-8 become escapes, so the JSON stays valid and decoded_path can
        // map the name back when the page sends it.
        out.push_back({{"name", listed_name(e.name)},
                       {"isDirectory", e.is_directory},
                       {"isFile", e.is_file},
                       {"isSymlink", e.is_symlink}});
    }
    return CommandReply::ok(std::move(out));
}

const char* kind_name(EntryKind kind) {
    switch (kind) {
        case EntryKind::file: return "file";
        case EntryKind::directory: return "directory";
        case EntryKind::other: break;
    }
    return "other";
}

// True or false; asked with `kind: true`, what is there ("file", "directory", "other") or null, so
// a caller about to write files can tell a folder of that name before writing anything.
CommandReply exists(const PickedFolders& scope, const CommandCall& call) {
    const auto path = string_arg(call, "path");
    if (!path) return fail_arg("exists", "path");
    auto found = scope.kind_at(decoded_path(*path));
    if (!found) return CommandReply::fail(found.error());
    // Without `kind`, the answer is only whether something is there: an entry of any kind gives
    // true, nothing gives false.
    if (!bool_arg(call, "kind").value_or(false)) return CommandReply::ok(found->has_value());
    return CommandReply::ok(*found ? Json(kind_name(**found)) : Json(nullptr));
}

CommandReply read_file(const PickedFolders& scope, const CommandCall& call) {
    const auto path = string_arg(call, "path");
    if (!path) return fail_arg("read_file", "path");
    // Non-blocking, so opening a pipe does not wait for a writer; it is refused once open.
    auto file = scope.open_for_reading(decoded_path(*path), O_RDONLY | O_NONBLOCK | O_NOCTTY, "read file");
    if (!file) return CommandReply::fail(file.error());
    auto read = read_whole_file(*file, page_text(*path));
    if (!read) return CommandReply::fail(read.error());
    return CommandReply::raw(std::move(*read));
}

CommandReply write_file(const PickedFolders& scope, const CommandCall& call) {
    // The path rides in a percent-encoded header while the body carries the bytes; it is
    // percent-decoded here and then passed through decoded_path below.
    auto header = call.headers.find("path");
    const auto path = header == call.headers.end() ? std::nullopt : percent_decode(header->second);
    if (!path) return fail_arg("write_file", "path");
    auto options = call.headers.find("options");
    if (options != call.headers.end() && !options->second.empty()) {
        // Parsed without exceptions, so malformed JSON comes back discarded; only null or {} pass,
        // and `{"append":true}` is refused.
        Json parsed = Json::parse(options->second, nullptr, false);
        // Appending, permission modes and the like are not offered; refuse rather than ignore them.
        if (parsed.is_discarded() || !(parsed.is_null() || (parsed.is_object() && parsed.empty())))
            return CommandReply::fail("invalid args `options` for command `write_file`: no options are supported");
    }
    // A call without a body would empty the file; an empty body sent on purpose is a body.
    if (!call.has_body) return CommandReply::fail("invalid body for command `write_file`: the bytes to write are missing");
    // The located entry is the folder holding the file and its name, with a link at the end
    // already followed while it stays inside.
    auto target = scope.locate_for_writing(decoded_path(*path));
    if (!target) return CommandReply::fail(target.error());
    auto written = write_file_atomic(*target, page_text(*path), call.body);
    if (!written) return CommandReply::fail(written.error());
    return CommandReply::ok(nullptr);
}

}  // namespace

// Each "%XY" becomes one byte and every other character is copied: "a%2Fb" gives "a/b", while
// "%zz" gives nothing.
std::optional<std::string> percent_decode(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Two characters must follow the '%': for "%4" (size 2) at i = 0, i + 2 = 2 is not below
        // 2, so the input is refused.
        if (i + 2 >= in.size()) return std::nullopt;
        int hi = hex_value(in[i + 1]);
        int lo = hex_value(in[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool is_fs_command(const std::string& command) {
    return command == "exists" || command == "read_dir" || command == "read_file" || command == "write_file";
}

CommandHandler make_fs_handler(std::shared_ptr<const PickedFolders> scope) {
    // Any other name returns false without a response.
    return [scope = std::move(scope)](const CommandCall& call, const Respond& respond) {
        if (call.name == "exists") respond(exists(*scope, call));
        else if (call.name == "read_dir") respond(read_dir(*scope, call));
        else if (call.name == "read_file") respond(read_file(*scope, call));
        else if (call.name == "write_file") respond(write_file(*scope, call));
        else return false;
        return true;
    };
}

}  // namespace morwick::fs_facility
